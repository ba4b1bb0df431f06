// How the wizard copes with a burst of discovery replies on a real socket:
// the unit simulator in the peer namespace answers the first discovery
// request as 1,000 distinct units, back to back. Reports how many were
// listed, how long their handling took and the longest stall of the event
// loop meanwhile. Run it inside the namespace:
//   tests/tools/netns-run build-test/tests/wizard/quenda-bench-discovery-burst [N]

#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "shell/Main.h"
#include "shell/Pictures.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QByteArray peer = qgetenv("QUENDA_PEER_PID");
    if (peer.isEmpty()) {
        std::fprintf(stderr, "run me through tests/tools/netns-run\n");
        return 77;
    }
    const int burst = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    pictures::testing::setResourceDirectory(QStringLiteral(QUENDA_SOURCE_DIR "/Resources"));
    platform::testing::setDialogHandler([](const platform::DialogRequest&) { return 0; });

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(QStringLiteral("nsenter"),
              {QStringLiteral("-t"), QString::fromLatin1(peer), QStringLiteral("-n"), QStringLiteral("-m"),
               QStringLiteral(QUENDA_UNIT_SIM), QStringLiteral("--burst"), QString::number(burst)});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "the unit simulator did not start\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 firstRow = -1;
    qint64 lastRow = -1;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (firstRow >= 0 && (lastRow < 0 || now - lastRow < 200'000'000))
            longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    Main* w = platform::shared<Main>();
    QObject::connect(w->ListBox1->model(), &QAbstractItemModel::rowsInserted, [&] {
        lastRow = clock.nsecsElapsed();
        if (firstRow < 0)
            firstRow = lastRow;
    });
    QTimer::singleShot(4000, &app, [&] {
        const int listed = w->ListBox1->topLevelItemCount();
        std::printf("replies sent: %d\nunits listed: %d\n", burst, listed);
        if (listed > 0) {
            std::printf("first to last row: %.1f ms\n", (lastRow - firstRow) / 1e6);
            std::printf("per reply: %.1f us\n", (lastRow - firstRow) / 1e3 / std::max(1, listed - 1));
            std::printf("longest event-loop stall meanwhile: %.1f ms\n", longestStall / 1e6);
        }
        platform::registry::closeAll();
        sim.kill();
        sim.waitForFinished(2000);
        app.exit(listed == burst ? 0 : 2);
    });
    return app.exec();
}
