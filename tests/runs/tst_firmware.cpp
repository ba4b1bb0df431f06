// The firmware run on the real wizard window: configuration sections against
// a fake unit on the in-memory network; the unit's web page and FTP server on
// the loopback of a private network namespace (the upload needs port 21).
#include "FakeServers.h"
#include "RunsFixture.h"

#include "ftp/FTPUploadSocket.h"
#include "platform/Thread.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace runs_test;

namespace {
const QHostAddress kLocal(QStringLiteral("198.51.100.1"));
const QString kUnit = QStringLiteral("127.0.0.1");
const QString kOther = QStringLiteral("127.0.0.2");
// The program's waits and counters: the sections' pause and bounds, the
// install's time-out and ticks, the restart's count. The check and the upload
// are real network work on this machine: their time-outs (5 s, and 10 s
// without progress) keep the network's scale, 1, however slow it is.
constexpr double kScale = 0.05;

QString romPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("upgrade.rom"));
}

// Every text a label shows while it is watched, in order, without repeats.
// It looks each time the event loop is about to wait: a worker's step always
// ends in a sleep, so no text it writes can pass unseen, however loaded the
// machine is.
class LabelWatch : public QObject
{
public:
    explicit LabelWatch(const QLabel* label) : m_label(label)
    {
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
                [this] { sample(); });
        connect(&m_timer, &QTimer::timeout, this, [this] { sample(); });
        m_timer.start(1);
    }
    void sample()
    {
        if (m_label && !m_label->isHidden() && (texts.isEmpty() || texts.last() != m_label->text()))
            texts << m_label->text();
    }
    QStringList texts;

private:
    QPointer<const QLabel> m_label;
    QTimer m_timer;
};

QString requestPassword(const Request& r)
{
    return QString::fromUtf8(r.value(0x0103));
}
} // namespace

Q_DECLARE_METATYPE(QList<runs_test::InstallAnswer>)

class FirmwareRunTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        m_image.resize(150000);
        for (int i = 0; i < m_image.size(); ++i)
            m_image[i] = static_cast<char>(QRandomGenerator::global()->bounded(256));
        QFile f(romPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_image);
    }
    void cleanupTestCase() { QFile::remove(romPath()); }
    void init() { platform::testing::setTimeScale(kScale); }
    void cleanup()
    {
        fx.closeAll();
        if (!QFile::exists(romPath())) {
            QFile f(romPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(m_image);
        }
    }

    // Every step succeeds: the network and password sections, the check, the
    // upload as "admin" with the login password, the install with the new
    // password, the restart wait with its counter.
    void everyStepSucceeds()
    {
        WebPage web(200);
        FtpServer ftp;
        QVERIFY(ftp.isListening());
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        auto& t = PacketProcess::current_target;
        t.http_port = web.port();
        t.chg_net = true;
        fx.setPasswordChange(true);
        fx.unit->network = ConfAnswer{true, 1, kUnit, 0, false};
        fx.unit->password = ConfAnswer{true, 1, kUnit, 0, false};
        fx.unit->install = {InstallAnswer{1, 0, 30}, InstallAnswer{1, 1, 120}};
        // The install's ticks and the restart's count wait for nothing: count
        // them faster; the install's time-out was armed before, at kScale.
        fx.unit->onInstall = [] { platform::testing::setTimeScale(0.01); };

        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        QVERIFY(!window->Progress_OK->isEnabled());
        LabelWatch install(window->Install_chk);
        LabelWatch restart(window->Restart_chk);
        // The unit answers once the install's counter has begun.
        fx.unit->answerInstallWhen = [&install] { return !install.texts.isEmpty(); };
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));
        install.sample();
        restart.sample();

        QCOMPARE(markOf(window->Net_check).text, "OK");
        QCOMPARE(markOf(window->PW_check).text, "OK");
        QCOMPARE(markOf(window->Seg_chk).text, "OK");
        QCOMPARE(markOf(window->UP_chk).text, "OK");
        QCOMPARE(markOf(window->Install_chk).text, "OK");
        QCOMPARE(markOf(window->Restart_chk).text, "OK");
        for (QLabel* mark : {window->Net_check, window->PW_check, window->Seg_chk, window->UP_chk, window->Install_chk,
                             window->Restart_chk}) {
            QVERIFY(!mark->isHidden());
            QCOMPARE(shell::textColor(mark), kDarkGreen);
        }
        QCOMPARE(window->CHK_IP_TEXT->toolTip(), kUnit);
        QCOMPARE(web.requests(), 1);

        QCOMPARE(ftp.argument("USER"), "admin");
        QCOMPARE(ftp.argument("PASS"), kOldPassword); // the login's, though the password changed
        QCOMPARE(ftp.argument("CWD"), "/mnt/tmp");
        QCOMPARE(ftp.argument("STOR"), "upgrade.rom");
        QCOMPARE(ftp.stored, m_image);
        QVERIFY(main->FTP_Success);

        QCOMPARE(fx.unit->installCount(), 1);
        for (const Request& r : fx.unit->requests)
            if (r.isInstall()) {
                QCOMPARE(requestPassword(r), kNewPassword);
                QCOMPARE(r.value(0x000B), QByteArray(1, 2));
            }
        QCOMPARE(PacketProcess::current_PW, kNewPassword);

        QVERIFY(install.texts.contains("1 second"));
        QVERIFY(install.texts.contains("Starting..."));
        QCOMPARE(restart.texts.first(), "1 second");
        QVERIFY(restart.texts.contains("2 seconds"));
        QVERIFY(restart.texts.contains("119 seconds"));
        QCOMPARE(restart.texts.last(), "OK");
        // The counter only counts up, one second at a time.
        for (int i = 1; i + 1 < restart.texts.size(); ++i)
            QVERIFY(restart.texts[i].section(' ', 0, 0).toInt() > restart.texts[i - 1].section(' ', 0, 0).toInt());
        QVERIFY(fx.clock.elapsed() >= platform::scaledMs(120 * 1000));

        QVERIFY(window->Set_PGW->isHidden());
        QVERIFY(window->Progress_OK->isEnabled());
        QVERIFY(fx.dialogs.isEmpty());
    }

    // The check fails: no upload, no install; their rows read "-".
    void checkFails_data()
    {
        QTest::addColumn<int>("status"); // -1: nothing listens; 0: never answers
        QTest::newRow("not found") << 404;
        QTest::newRow("redirect") << 302;
        QTest::newRow("never answers") << 0;
        QTest::newRow("nothing listens") << -1;
    }

    void checkFails()
    {
        QFETCH(int, status);
        std::unique_ptr<WebPage> web;
        int port = 1; // nothing listens there
        if (status >= 0) {
            web = std::make_unique<WebPage>(status);
            port = web->port();
        }
        FtpServer ftp;
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = port;
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));

        QCOMPARE(markOf(window->Net_check).text, "Skipped");
        QCOMPARE(markOf(window->PW_check).text, "Skipped");
        QCOMPARE(markOf(window->Seg_chk).text, "Failed");
        QCOMPARE(shell::textColor(window->Seg_chk), kRed);
        QCOMPARE(markOf(window->UP_chk).text, "-");
        QVERIFY(!window->UP_chk->isHidden());
        QCOMPARE(shell::textColor(window->UP_chk), QColor(Qt::black));
        QCOMPARE(markOf(window->Install_chk).text, "-");
        QVERIFY(window->Restart_chk->isHidden());
        QCOMPARE(ftp.connections, 0);
        QCOMPARE(fx.unit->installCount(), 0);
        QVERIFY(fx.net.sent.isEmpty()); // nothing changed, nothing sent
        QVERIFY(window->Progress_OK->isEnabled());
        QVERIFY(fx.dialogs.isEmpty());
        if (status == 0) // bounded by the check's time-out, at its full length
            QVERIFY(fx.clock.elapsed() >= 5000);
    }

    // The page's address: the port stands in it only when it is not 80.
    void checkUrl_data()
    {
        QTest::addColumn<bool>("port80");
        QTest::newRow("port 80") << true;
        QTest::newRow("another port") << false;
    }

    void checkUrl()
    {
        QFETCH(bool, port80);
        std::unique_ptr<WebPage> web = std::make_unique<WebPage>(200);
        if (port80) {
            web = std::make_unique<WebPage>(200, QHostAddress::LocalHost, 80);
            QVERIFY(web->port() == 80);
        }
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = web->port();
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));
        QCOMPARE(markOf(window->Seg_chk).text, "OK");
        const QByteArray request = web->lastRequest();
        QVERIFY2(request.startsWith("GET / HTTP/1.1\r\n"), request.constData());
        const QByteArray host = port80 ? QByteArray("127.0.0.1") : "127.0.0.1:" + QByteArray::number(web->port());
        QVERIFY2(request.contains("\r\nHost: " + host + "\r\n"), request.constData());
    }

    // The upload fails: the install is not attempted.
    void uploadFails_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QByteArray>("passReply");
        QTest::addColumn<QString>("message");
        QTest::newRow("login refused") << "present" << QByteArray("530 Login incorrect.")
                                       << "FTP errorError: 530 Login incorrect.\r";
        QTest::newRow("image missing") << "missing" << QByteArray() << "ROM file not found";
        QTest::newRow("image empty") << "empty" << QByteArray() << "ROM file not found";
        QTest::newRow("image a folder") << "folder" << QByteArray() << "ROM file not found";
    }

    void uploadFails()
    {
        QFETCH(QString, image);
        QFETCH(QByteArray, passReply);
        QFETCH(QString, message);
        const bool romPresent = image == "present";
        if (!romPresent)
            QVERIFY(QFile::remove(romPath()));
        if (image == "empty")
            QVERIFY(QFile(romPath()).open(QIODevice::WriteOnly));
        if (image == "folder")
            QVERIFY(QDir().mkdir(romPath()));
        const auto restore = qScopeGuard([] {
            QDir().rmdir(romPath());
            QFile::remove(romPath());
        });
        WebPage web(200);
        FtpServer ftp;
        if (!passReply.isEmpty())
            ftp.replies.insert("PASS", passReply);
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = web.port();
        main->FTP_DONE = true;
        main->FTP_Success = true;
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));

        QCOMPARE(markOf(window->Seg_chk).text, "OK");
        QCOMPARE(markOf(window->UP_chk).text, "Failed");
        QCOMPARE(shell::textColor(window->UP_chk), kRed);
        QCOMPARE(markOf(window->Install_chk).text, "-");
        QVERIFY(window->Restart_chk->isHidden());
        QCOMPARE(fx.unit->installCount(), 0);
        QCOMPARE(fx.dialogs, QStringList{message});
        QVERIFY(!fx.dialogs.first().contains(kOldPassword));
        if (romPresent) {
            QVERIFY(!main->FTP_Success);
        } else {
            QCOMPARE(ftp.connections, 0);
            QVERIFY(main->FTP_DONE && main->FTP_Success); // untouched
        }
    }

    // The install fails: refused, failed, never answered, or started and
    // never finished. The restart wait is not attempted.
    void installFails_data()
    {
        QTest::addColumn<QList<InstallAnswer>>("answers");
        QTest::addColumn<QString>("message");
        QTest::newRow("install failed") << QList<InstallAnswer>{{1, 0, 20}, {1, 2, 60}} << QString();
        QTest::newRow("request refused") << QList<InstallAnswer>{{0, 0, 20}} << "Authentication failed";
        QTest::newRow("no answer") << QList<InstallAnswer>{} << "Operation timeout!";
        QTest::newRow("started, never finished") << QList<InstallAnswer>{{1, 0, 20}} << QString();
    }

    void installFails()
    {
        QFETCH(QList<InstallAnswer>, answers);
        QFETCH(QString, message);
        WebPage web(200);
        FtpServer ftp;
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = web.port();
        fx.unit->install = answers;
        // Due when the install's time-out is: started just after it, as long.
        QTimer timeoutDue;
        timeoutDue.setSingleShot(true);
        timeoutDue.setTimerType(Qt::PreciseTimer);
        bool timeoutHasCome = false;
        connect(&timeoutDue, &QTimer::timeout, [&timeoutHasCome] { timeoutHasCome = true; });
        fx.unit->onInstall = [&timeoutDue] {
            timeoutDue.start(platform::scaledMs(60000));
            // The install's ticks wait for nothing: count them faster.
            platform::testing::setTimeScale(0.005);
        };
        // The user takes longer over a box than the install's time-out lasts:
        // it stays up until that time-out is due.
        fx.onDialog = [&timeoutHasCome](const platform::DialogRequest&) {
            // Should it never come, the check after the run says so.
            (void)runUntil([&timeoutHasCome] { return timeoutHasCome; }, kPatienceMs);
        };
        QSignalSpy timeouts(main->Timer1, &platform::Timer::action);
        main->control_buttons(0, 0, 0); // as "End" leaves the command bar
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        LabelWatch install(window->Install_chk);
        // The unit answers once the install's counter has begun.
        fx.unit->answerInstallWhen = [&install] { return !install.texts.isEmpty(); };
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));

        QCOMPARE(markOf(window->UP_chk).text, "OK");
        QCOMPARE(markOf(window->Install_chk).text, "Failed");
        QCOMPARE(shell::textColor(window->Install_chk), kRed);
        QVERIFY(window->Restart_chk->isHidden());
        QCOMPARE(fx.unit->installCount(), 1);
        QCOMPARE(fx.dialogs, message.isEmpty() ? QStringList() : QStringList{message});
        QCOMPARE(install.texts.first(), "1 second");
        QVERIFY(window->Progress_OK->isEnabled());
        // Until "OK", the command bar stays as the run set it, time-out or not.
        QVERIFY(!main->ReloadBTN->isEnabled());
        QVERIFY(!main->NextBTN->isEnabled());
        QVERIFY(!main->EndBTN->isEnabled());
        // Once it is due, the time-out has acted only where nothing answered:
        // an answer, a refusal too, stops it, and the step's end leaves none.
        QVERIFY(runUntil([&] { return timeoutHasCome; }, kPatienceMs));
        QCOMPARE(timeouts.count(), message == "Operation timeout!" ? 1 : 0);
        QCOMPARE(fx.dialogs, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // A password section the unit never answers is no success: the step reads
    // "Failed" after the bounded wait, and the install still sends the
    // password of the login, the one the unit has.
    void unansweredPasswordKeepsTheLoginPassword()
    {
        WebPage web(200);
        FtpServer ftp;
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = web.port();
        fx.setPasswordChange(true);
        fx.unit->password = std::nullopt;
        fx.unit->install = {InstallAnswer{1, 1, 20}};
        const int pauseAndBound = platform::scaledMs(3000 + 60000);
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        // The step's mark comes after the pause and the whole bound; the
        // run's end alone would not tell, with the restart's count after it.
        QVERIFY(runUntil([window] { return !window->PW_check->isHidden(); }, kPatienceMs));
        QVERIFY(fx.clock.elapsed() >= pauseAndBound);
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));
        QCOMPARE(markOf(window->PW_check).text, "Failed");
        QCOMPARE(shell::textColor(window->PW_check), kRed);
        QCOMPARE(PacketProcess::current_PW, kOldPassword);
        QCOMPARE(fx.unit->installCount(), 1);
        for (const Request& r : fx.unit->requests)
            if (r.isInstall())
                QCOMPARE(requestPassword(r), kOldPassword);
        QCOMPARE(markOf(window->Install_chk).text, "OK");
    }

    // The address the check and the upload go to.
    void address_data()
    {
        QTest::addColumn<QString>("entered"); // set_IP as the network page stored it
        QTest::addColumn<bool>("chgNet");
        QTest::addColumn<QString>("netReplyAddress");
        QTest::addColumn<bool>("chgPw");
        QTest::addColumn<QString>("expected");

        QTest::newRow("DHCP, nothing sent: the present address") << "DHCP" << false << "" << false << kUnit;
        QTest::newRow("DHCP, the address the reply carried") << "DHCP" << true << kOther << false << kOther;
        QTest::newRow("fixed, refused: the address entered") << kOther << true << "refuse" << false << kOther;
        // A password reply carries no address: the check still has one.
        QTest::newRow("fixed, then a password reply without address") << kOther << true << kOther << true << kOther;
        QTest::newRow("DHCP, then a password reply without address") << "DHCP" << true << kOther << true << kOther;
        QTest::newRow("network reply without address") << kOther << true << "" << false << kOther;
    }

    void address()
    {
        QFETCH(QString, entered);
        QFETCH(bool, chgNet);
        QFETCH(QString, netReplyAddress);
        QFETCH(bool, chgPw);
        QFETCH(QString, expected);
        WebPage web(200, QHostAddress(expected));
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        auto& t = PacketProcess::current_target;
        t.set_IP = entered;
        t.http_port = web.port();
        t.chg_net = chgNet;
        fx.setPasswordChange(chgPw);
        fx.unit->network = netReplyAddress == "refuse" ? ConfAnswer{false, 0, {}, 0, false}
                                                       : ConfAnswer{true, 1, netReplyAddress, 0, false};
        fx.unit->password = ConfAnswer{}; // accepted, no address
        auto* window = fx.startRun<FW_Window>(main->CFG_Thread);
        QVERIFY(runUntil([&] { return !main->CFG_Thread->isRunning(); }, kPatienceMs));
        QCOMPARE(QString(t.set_IP), expected);
        QCOMPARE(window->CHK_IP_TEXT->toolTip(), expected);
        QCOMPARE(markOf(window->Seg_chk).text, "OK");
        QCOMPARE(web.requests(), 1);
    }

    // Closing the wizard window at any wait of the run stops the worker and
    // closes the firmware window; nothing is sent or written afterwards.
    void closeDuringRun_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("check") << "check";
        QTest::newRow("upload") << "upload";
        QTest::newRow("install") << "install";
        QTest::newRow("restart") << "restart";
    }

    void closeDuringRun()
    {
        QFETCH(QString, step);
        WebPage web(step == "check" ? 0 : 200);
        FtpServer ftp;
        if (step == "upload")
            ftp.connectBack = false;
        Main* main = fx.open({kLocal}, kUnit);
        QVERIFY(main);
        PacketProcess::current_target.http_port = web.port();
        fx.unit->install = step == "install" ? QList<InstallAnswer>{{1, 0, 10}} : QList<InstallAnswer>{{1, 1, 10}};
        QPointer<FW_Window> window = fx.startRun<FW_Window>(main->CFG_Thread);
        const auto reached = [&] {
            if (step == "check")
                return web.lastRequest().size() > 0;
            if (step == "upload")
                return ftp.argument("STOR").size() > 0;
            if (step == "install")
                return window && window->Install_chk->text().endsWith("seconds");
            return window && !window->Restart_chk->isHidden();
        };
        QVERIFY(runUntil(reached, kPatienceMs));
        const int sent = fx.net.sent.size();
        main->close();
        QVERIFY(runUntil([&] { return !fx.main; }, kPatienceMs));
        QVERIFY(runUntil([&] { return !window; }, kPatienceMs));
        QTest::qWait(200);
        QCOMPARE(fx.net.sent.size(), sent);
        QVERIFY(!platform::findShared<FW_Window>());
    }

private:
    RunsFixture fx;
    QByteArray m_image;
};

QTEST_MAIN(FirmwareRunTest)
#include "tst_firmware.moc"
