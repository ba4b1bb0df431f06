// How the wizard holds up when a host floods its reply port: the real window
// on a real socket, while quenda-flood-sender in the peer namespace sends to
// 198.51.100.1:11001 at a given rate for a given time. Shapes:
//   largest   valid discovery replies of 65,507 bytes, the most one UDP
//             datagram carries (a long host name, zero bytes after the check
//             bytes);
//   distinct  small valid discovery replies, each of a unit of its own;
//   junk      1,000 bytes that are no reply at all.
// Halfway through, the sender sends one genuine unit's reply. "idle" floods
// after the opening discovery has ended, while nothing is awaited; otherwise
// a discovery window covers the flood. Reports the rate reached, the peak RSS
// of this process (VmHWM), the longest gap between the ticks of a 1 ms timer
// and whether the genuine unit was listed, against the goals: peak RSS under
// 256 MiB, no stall over 250 ms. Then the unit simulator answers a new
// discovery of 2 s, to see whether the wizard still hears a unit after the
// flood. Exits 2 when a goal is missed. The last line is a table row: shape,
// mode, rate asked, rate sent, datagrams sent, peak RSS (MiB), longest stall
// (ms), units listed, genuine unit listed, unit listed after the flood. Run
// inside the namespace:
//   QT_QPA_PLATFORM=offscreen tests/tools/netns-run build-test/tests/wizard/quenda-bench-flood largest 100000 4
// Every case:
//   for shape in largest distinct junk; do
//     for rate in 1000 100000; do
//       QT_QPA_PLATFORM=offscreen tests/tools/netns-run build-test/tests/wizard/quenda-bench-flood $shape $rate 4
//     done
//     QT_QPA_PLATFORM=offscreen tests/tools/netns-run build-test/tests/wizard/quenda-bench-flood $shape 100000 4 idle
//   done

#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "protocol/PacketProcess.h"
#include "protocol/Replies.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "support/UnitWire.h"
#include "wizard/UnitList.h"
#include "wizard/Wizard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kMaxDatagram = 65507;
constexpr int kJunkBytes = 1000;
constexpr double kRssGoalMiB = 256;
constexpr double kStallGoalMs = 250;
const char* const kRequester = "198.51.100.1";
const char* const kGenuineMac = "020AB3004CFE";

unitwire::UnitInfo genuineUnit()
{
    unitwire::UnitInfo u;
    u.host = QStringLiteral("nas-genuine");
    u.mac = QByteArray::fromHex(kGenuineMac);
    return u;
}

QByteArray be32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// A flood unit: its own MAC and address, never the genuine unit's.
unitwire::UnitInfo floodUnit(quint32 i, const char* macPrefix)
{
    unitwire::UnitInfo u;
    u.host = QStringLiteral("flood-%1").arg(i);
    u.mac = QByteArray::fromHex(macPrefix) + be32(i);
    u.ip = QStringLiteral("10.%1.%2.%3").arg((i >> 16) & 0xFF).arg((i >> 8) & 0xFF).arg(i & 0xFF);
    return u;
}

// A valid discovery reply padded to the largest UDP datagram: the host name
// takes all the room it can, zero bytes the rest.
QByteArray largestReply(quint32 i)
{
    unitwire::UnitInfo u = floodUnit(i, "02CC");
    u.host.clear();
    const qsizetype room = kMaxDatagram - unitwire::discoveryReply(u, QString::fromLatin1(kRequester)).size();
    u.host = QStringLiteral("flood-largest-%1-").arg(i);
    u.host += QString(room - u.host.size(), QLatin1Char('x'));
    QByteArray d = unitwire::discoveryReply(u, QString::fromLatin1(kRequester));
    if (d.size() < kMaxDatagram)
        d.append(QByteArray(kMaxDatagram - d.size(), '\0'));
    return d;
}

QByteArray junk(QRandomGenerator& random)
{
    QByteArray d(kJunkBytes, '\0');
    random.fillRange(reinterpret_cast<quint32*>(d.data()), kJunkBytes / 4);
    d[0] = char(0xFF); // no reply type the wizard awaits
    return d;
}

bool writeRecord(QFile& file, const QByteArray& d)
{
    return file.write(unitwire::le32(quint32(d.size()))) == 4 && file.write(d) == d.size();
}

// The sender's datagrams, made by a child process so the flood's bytes never
// count in the measured process's peak RSS.
int writeFlood(const QByteArray& shape, qint64 count, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    QRandomGenerator random(11001);
    for (qint64 i = 0; i < count; ++i) {
        QByteArray d;
        if (shape == "largest")
            d = largestReply(quint32(i));
        else if (shape == "distinct")
            d = unitwire::discoveryReply(floodUnit(quint32(i), "02BB"), QString::fromLatin1(kRequester));
        else
            d = junk(random);
        if (!writeRecord(file, d))
            return 1;
    }
    return file.flush() ? 0 : 1;
}

QByteArray firstRecord(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(4);
    return head.size() == 4 ? file.read(unitwire::readLe32(head, 0)) : QByteArray();
}

// A datagram the wizard's handling takes for a discovery reply to itself,
// from the unit with this MAC, whatever its size.
bool acceptable(Main& w, const QByteArray& d, const QString& mac)
{
    if (!PacketProcess::valid_response(d, int(d.size())))
        return false;
    if (!w.Wizard_IP.contains(PacketProcess::ip_text(QByteArrayView(d).sliced(2, 4))))
        return false;
    const auto reply = PacketProcess::decode_discover(QByteArrayView(d).sliced(20, unitwire::readLe32(d, 16)),
                                                      PacketProcess::LittleEndian);
    return !reply.excluded_model && reply.mac == mac;
}

double statusMiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// One counter of this namespace's /proc/net/snmp, such as "Udp" "RcvbufErrors".
qint64 snmp(const char* group, const char* name)
{
    QFile file(QStringLiteral("/proc/net/snmp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(group) + ':';
    QList<QByteArray> names;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.startsWith(key))
            continue;
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        if (names.isEmpty()) {
            names = words;
            continue;
        }
        const qsizetype at = names.indexOf(QByteArray(name));
        return at >= 0 ? words.value(at).toLongLong() : -1;
    }
    return -1;
}

// What the kernel did with the flood before the wizard could read it.
struct KernelCounts
{
    qint64 delivered = snmp("Udp", "InDatagrams");
    qint64 bufferFull = snmp("Udp", "RcvbufErrors");
    qint64 reassemblyFailed = snmp("Ip", "ReasmFails");
};

// The bytes the kernel holds for the reply port's socket, not yet read.
qint64 unreadBytes()
{
    QFile file(QStringLiteral("/proc/net/udp"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray port = ':' + QByteArray::number(wizard::kReplyPort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() > 4 && words.at(1).endsWith(port))
            return words.at(4).split(':').value(1).toLongLong(nullptr, 16);
    }
    return -1;
}

bool listed(QTreeWidget* list, const QString& mac)
{
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        if (wizard::unitlist::cell(list, row, wizard::unitlist::MAC) == mac)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return writeFlood(argv[2], QByteArray(argv[3]).toLongLong(), QString::fromLocal8Bit(argv[4]));

    QApplication app(argc, argv);
    const QByteArray peer = qgetenv("QUENDA_PEER_PID");
    if (peer.isEmpty()) {
        std::fprintf(stderr, "run me through tests/tools/netns-run\n");
        return 77;
    }
    const QByteArray shape = argc > 1 ? QByteArray(argv[1]) : QByteArray("largest");
    const int rate = argc > 2 ? QByteArray(argv[2]).toInt() : 100000;
    const int seconds = argc > 3 ? QByteArray(argv[3]).toInt() : 4;
    const bool idle = argc > 4 && QByteArray(argv[4]) == "idle";
    if ((shape != "largest" && shape != "distinct" && shape != "junk") || rate <= 0 || rate > 10'000'000 ||
        seconds <= 0 || seconds > 30) {
        std::fprintf(stderr, "usage: quenda-bench-flood largest|distinct|junk RATE SECONDS(1-30) [idle]\n");
        return 1;
    }

    // Distinct units are all distinct; the other shapes repeat a few datagrams.
    const qint64 records = shape == "distinct" ? qint64(rate) * seconds : shape == "largest" ? 16 : 64;
    QTemporaryDir dir;
    const QString floodFile = dir.filePath(QStringLiteral("flood.bin"));
    const QString genuineFile = dir.filePath(QStringLiteral("genuine.bin"));
    if (QProcess::execute(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--write"), QString::fromLatin1(shape), QString::number(records), floodFile}) != 0) {
        std::fprintf(stderr, "the flood's datagrams could not be written\n");
        return 1;
    }
    const QByteArray genuine = unitwire::discoveryReply(genuineUnit(), QString::fromLatin1(kRequester));
    {
        QFile file(genuineFile);
        if (!file.open(QIODevice::WriteOnly) || !writeRecord(file, genuine))
            return 1;
    }

    pictures::testing::setResourceDirectory(QStringLiteral(QUENDA_SOURCE_DIR "/Resources"));
    platform::testing::setDialogHandler([](const platform::DialogRequest&) { return 0; });
    Main* w = platform::shared<Main>();
    const double rssOpen = statusMiB("VmRSS");

    // The opening discovery awaits replies: the datagrams must be ones it takes.
    const QByteArray sample = firstRecord(floodFile);
    const bool sampleOk =
        shape == "junk"
            ? sample.size() == kJunkBytes && !PacketProcess::valid_response(sample, 1000)
            : acceptable(*w, sample, unitwire::macText(floodUnit(0, shape == "largest" ? "02CC" : "02BB").mac));
    if (!sampleOk || (shape == "largest" && sample.size() != kMaxDatagram) ||
        !acceptable(*w, genuine, unitwire::macText(genuineUnit().mac))) {
        std::fprintf(stderr, "a datagram of the flood is not what it should be\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    bool measuring = false;
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (measuring)
            longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
    });
    ticker.start();

    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    KernelCounts before;
    bool finished = false;

    // After the flood, a unit answers a new discovery of 2 s: does the wizard
    // still hear it?
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QTimer rescanPoll;
    rescanPoll.setInterval(20);
    const auto rescan = [&](const QString& row, bool goals) {
        const auto done = [&, row, goals] {
            rescanPoll.stop();
            const bool heard = listed(w->ListBox1, unitwire::macText(genuineUnit().mac));
            std::printf("a discovery after the flood lists the unit: %s\n", heard ? "yes" : "no");
            std::printf("%s %s |\n", qPrintable(row), heard ? "yes" : "no");
            std::fflush(stdout);
            platform::registry::closeAll();
            sim.kill();
            sim.waitForFinished(2000);
            app.exit(goals ? 0 : 2);
        };
        sim.start(QStringLiteral("nsenter"), {QStringLiteral("-t"), QString::fromLatin1(peer), QStringLiteral("-n"),
                                              QStringLiteral("-m"), QStringLiteral(QUENDA_UNIT_SIM)});
        if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
            std::fprintf(stderr, "the unit simulator did not start\n");
            done();
            return;
        }
        wizard::discover(*w, 2000);
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&rescanPoll, &QTimer::timeout, [&, done, waited] {
            if (PacketProcess::waitfor == PacketProcess::kNothingAwaited || waited.elapsed() > 8000)
                done();
        });
        rescanPoll.start();
    };
    const auto finish = [&](bool windowEnded) {
        if (finished)
            return;
        finished = true;
        measuring = false;
        const QString report = QString::fromLatin1(sender.readAllStandardOutput()).trimmed();
        const auto field = [&](const char* name) {
            const auto m = QRegularExpression(QStringLiteral("%1=(\\S+)").arg(QLatin1String(name))).match(report);
            return m.hasMatch() ? m.captured(1) : QStringLiteral("?");
        };
        const KernelCounts after;
        const double peak = statusMiB("VmHWM");
        const double stallMs = longestStall / 1e6;
        const wizard::ReplyBacklog backlog = wizard::replyBacklog(*w);
        const int units = w->ListBox1->topLevelItemCount();
        const bool genuineListed = listed(w->ListBox1, unitwire::macText(genuineUnit().mac));
        const char* const mode = idle ? "idle" : "awaited";
        std::printf("shape: %s (%s)\n", shape.constData(), mode);
        std::printf("rate asked: %d/s for %d s\n", rate, seconds);
        std::printf("rate sent: %s/s, datagrams sent: %s in %s s, genuine reply sent: %s\n", qPrintable(field("rate")),
                    qPrintable(field("sent")), qPrintable(field("seconds")), qPrintable(field("once")));
        std::printf("RSS after opening: %.1f MiB, peak RSS: %.1f MiB (goal under %.0f)\n", rssOpen, peak, kRssGoalMiB);
        std::printf("longest event-loop stall: %.1f ms (goal at most %.0f)\n", stallMs, kStallGoalMs);
        std::printf("kernel: %lld delivered to the socket, %lld dropped for a full buffer, %lld failed reassembly\n",
                    static_cast<long long>(after.delivered - before.delivered),
                    static_cast<long long>(after.bufferFull - before.bufferFull),
                    static_cast<long long>(after.reassemblyFailed - before.reassemblyFailed));
        std::printf("left unread in the socket's buffer at the end: %lld bytes\n",
                    static_cast<long long>(unreadBytes()));
        std::printf("backlog peak: %lld datagrams, %lld bytes\n", static_cast<long long>(backlog.peakCount),
                    static_cast<long long>(backlog.peakBytes));
        std::printf("units listed: %d, genuine unit listed: %s%s\n", units, genuineListed ? "yes" : "no",
                    windowEnded ? "" : " (the discovery window had not ended)");
        std::fflush(stdout);
        if (sender.state() != QProcess::NotRunning) {
            sender.kill();
            sender.waitForFinished(2000);
        }
        const QString row =
            QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 | %7 | %8 | %9 |")
                .arg(QString::fromLatin1(shape), QString::fromLatin1(mode), QString::number(rate), field("rate"),
                     field("sent"), QString::number(peak, 'f', 1), QString::number(stallMs, 'f', 1),
                     QString::number(units), QLatin1String(genuineListed ? "yes" : "no"));
        rescan(row, peak < kRssGoalMiB && stallMs <= kStallGoalMs);
    };

    const auto startFlood = [&] {
        if (!idle)
            wizard::discover(*w, (seconds + 2) * 1000);
        sender.start(QStringLiteral("nsenter"),
                     {QStringLiteral("-t"), QString::fromLatin1(peer), QStringLiteral("-n"), QStringLiteral("-m"),
                      QStringLiteral(QUENDA_FLOOD_SENDER), QStringLiteral("--to"), QString::fromLatin1(kRequester),
                      QStringLiteral("--port"), QString::number(wizard::kReplyPort), QStringLiteral("--rate"),
                      QString::number(rate), QStringLiteral("--seconds"), QString::number(seconds),
                      QStringLiteral("--file"), floodFile, QStringLiteral("--once"), genuineFile});
        before = KernelCounts();
        lastTick = clock.nsecsElapsed();
        measuring = true;
    };

    // After the flood: an awaited window is read to its end, an idle one a little longer.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&sender, &QProcess::finished, [&] {
        if (idle) {
            QTimer::singleShot(500, &app, [&] { finish(true); });
            return;
        }
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (PacketProcess::waitfor == PacketProcess::kNothingAwaited)
                finish(true);
        });
        poll.start();
    });
    QTimer::singleShot((seconds + 20) * 1000, &app, [&] { finish(false); });

    if (idle) {
        QTimer* wait = new QTimer(&app);
        wait->setInterval(20);
        QObject::connect(wait, &QTimer::timeout, [&, wait] {
            if (PacketProcess::waitfor != PacketProcess::kNothingAwaited)
                return;
            wait->stop();
            startFlood();
        });
        wait->start();
    } else {
        startFlood();
    }
    return app.exec();
}
