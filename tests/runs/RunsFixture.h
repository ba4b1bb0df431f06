#pragma once
// The real wizard window on the fake network with a fake unit, logged in and
// on the Change Password page, ready for "End" to start a run.

#include "FakeUnit.h"

#include "platform/Dialogs.h"
#include "platform/FakeTransport.h"
#include "platform/SharedWindow.h"
#include "platform/Testing.h"
#include "platform/TimeScale.h"
#include "platform/Timer.h"
#include "protocol/PacketProcess.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Main.h"
#include "shell/Pictures.h"
#include "shell/Set_Window.h"
#include "support/Patience.h"
#include "support/RepliesDrained.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

namespace runs_test {

inline const QColor kDarkGreen(0x00, 0x4F, 0x00);
inline const QColor kRed(0xFF, 0x00, 0x00);
inline const QColor kDarkBlue(0x00, 0x00, 0x9B);

inline constexpr char kOldPassword[] = "s3cret-old";
inline constexpr char kNewPassword[] = "n3w-Pass";

// How a mark reads: its text, its colour (invalid: not checked) and whether it shows.
struct MarkState
{
    QString text;
    bool shown = false;
    QColor color;
};

inline MarkState markOf(const QLabel* label)
{
    return {label->text(), !label->isHidden(), shell::textColor(label)};
}

class RunsFixture
{
public:
    RunsFixture()
    {
        const QByteArray source = qgetenv("QUENDA_SOURCE_DIR");
        pictures::testing::setResourceDirectory(QString::fromLocal8Bit(source) + QStringLiteral("/Resources"));
        platform::testing::setTransport(&net);
        platform::testing::setDialogHandler([this](const platform::DialogRequest& r) {
            dialogs << r.text;
            if (onDialog)
                onDialog(r);
            return 0;
        });
    }
    ~RunsFixture()
    {
        closeAll();
        platform::testing::setDialogHandler(nullptr);
        platform::testing::setTransport(nullptr);
        platform::testing::setTimeScale(1.0);
        platform::testing::setNetworkTimeScale(1.0);
    }

    // Opens the wizard window on interfaces and sets it up as a login to a
    // unit at unitAddress would have left it, on the Change Password page.
    // Null when the opening discovery window never ends.
    Main* open(const QList<QHostAddress>& interfaces, const QString& unitAddress)
    {
        net.addresses = interfaces;
        unit = std::make_unique<FakeUnit>(net);
        main = platform::shared<Main>();
        // Its time-out must have acted before the run starts: a late one
        // would put up "Operation timeout!" in the middle of the run.
        if (!openingDiscoveryEnded()) {
            qWarning("the opening discovery window never ended");
            return nullptr;
        }

        auto& t = PacketProcess::current_target;
        t.str_IP = unitAddress;
        t.byte_mac = QByteArray::fromHex("001a2b030405");
        t.byte_key = QByteArray::fromHex("0102030405060700");
        t.str_ID = QStringLiteral("admin");
        t.str_PW = QString::fromLatin1(kOldPassword);
        PacketProcess::current_ID = QStringLiteral("admin");
        PacketProcess::current_PW = QString::fromLatin1(kOldPassword);
        main->Old_PW = QString::fromLatin1(kOldPassword);
        t.set_IP = unitAddress;
        t.set_mask = QStringLiteral("255.255.255.0");
        t.set_gw = QStringLiteral("127.0.0.254");
        t.set_dns = QString();
        t.set_hostname = QStringLiteral("NAS-1");
        t.str_PW_change_to = QString();
        t.chg_net = false;
        t.chg_pw = false;
        t.http_port = 80;
        t.hdd_bays = 5;
        main->move_to_phase(5);
        net.sent.clear();
        return main;
    }

    void setPasswordChange(bool change)
    {
        auto& t = PacketProcess::current_target;
        t.chg_pw = change;
        t.str_PW_change_to = change ? QString::fromLatin1(kNewPassword) : QString();
    }

    // As "End" does: the worker first, then its progress window.
    template <class Window> Window* startRun(platform::Thread* worker)
    {
        clock.start();
        worker->run();
        auto* window = platform::shared<Window>();
        window->show();
        return window;
    }

    // The window's time-out has fired and acted: nothing is awaited, the
    // list takes clicks again.
    bool openingDiscoveryEnded() const
    {
        return runUntil(
            [m = main] {
                return m && !m->Timer1->isCounting() && m->ListBox1->isEnabled() &&
                       PacketProcess::waitfor == PacketProcess::kNothingAwaited;
            },
            kPatienceMs);
    }

    // Requests of the configuration kind that went out, by section.
    int sectionsSent(int section) const { return unit ? unit->count(section) : 0; }

    void closeAll()
    {
        // The hooks may hold a finished test's locals; nothing calls them now.
        onDialog = nullptr;
        if (unit) {
            unit->onInstall = nullptr;
            unit->answerInstallWhen = nullptr;
        }
        if (Main* m = platform::findShared<Main>())
            m->close();
        platform::registry::closeAll();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        unit.reset();
        net.sent.clear();
        dialogs.clear();
    }

    platform::FakeTransport net;
    std::unique_ptr<FakeUnit> unit;
    QStringList dialogs;
    std::function<void(const platform::DialogRequest&)> onDialog;
    QPointer<Main> main;
    QElapsedTimer clock;
};

} // namespace runs_test
