// The configuration run on the real wizard window, against a fake unit on
// the in-memory network; and the FTP event handlers that feed the upload.
#include "RunsFixture.h"

#include "wizard/Runs.h"
#include "wizard/Wizard.h"

#include "platform/Thread.h"

#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace runs_test;

namespace {
const QHostAddress kLocal(QStringLiteral("198.51.100.1"));
const QHostAddress kSecond(QStringLiteral("198.51.100.7"));
// Scaled waits stay long enough for a loaded machine's event loop.
constexpr double kScale = 0.05;

enum class Answer { Accept, RefuseLogin, RefuseResult, Silent, BadCheck, LateRefusal, LateAccept };

std::optional<ConfAnswer> answerFor(Answer a)
{
    switch (a) {
    case Answer::Accept:
        return ConfAnswer{};
    case Answer::RefuseLogin:
        return ConfAnswer{false, 1, {}, 0, false};
    case Answer::RefuseResult:
        return ConfAnswer{true, 3, {}, 0, false};
    case Answer::Silent:
        return std::nullopt;
    case Answer::BadCheck:
        return ConfAnswer{true, 1, {}, 0, true};
    case Answer::LateRefusal: // real milliseconds, well after the scaled pause
        return ConfAnswer{false, 0, {}, 600, false};
    case Answer::LateAccept:
        return ConfAnswer{true, 1, {}, 600, false};
    }
    return std::nullopt;
}

void verifyMark(const QLabel* label, const QString& text, const QColor& color)
{
    const MarkState m = markOf(label);
    QCOMPARE(m.text, text);
    QVERIFY2(m.shown, qPrintable(label->objectName() + " is hidden"));
    QCOMPARE(m.color, color);
}
} // namespace

Q_DECLARE_METATYPE(Answer)

class ConfigurationRunTest : public QObject
{
    Q_OBJECT
private slots:
    void init() { platform::testing::setTimeScale(kScale); }
    void cleanup() { fx.closeAll(); }

    void sections_data()
    {
        QTest::addColumn<bool>("chgNet");
        QTest::addColumn<bool>("chgPw");
        QTest::addColumn<Answer>("net");
        QTest::addColumn<Answer>("pw");
        QTest::addColumn<QString>("netMark");
        QTest::addColumn<QString>("pwMark");

        QTest::newRow("both accepted") << true << true << Answer::Accept << Answer::Accept << "OK"
                                       << "OK";
        QTest::newRow("password only") << false << true << Answer::Accept << Answer::Accept << "Skipped"
                                       << "OK";
        QTest::newRow("network only") << true << false << Answer::Accept << Answer::Accept << "OK"
                                      << "Skipped";
        QTest::newRow("nothing changed") << false << false << Answer::Accept << Answer::Accept << "Skipped"
                                         << "Skipped";
        // A refused network section does not stop the password section.
        QTest::newRow("network login refused") << true << true << Answer::RefuseLogin << Answer::Accept << "Failed"
                                               << "OK";
        QTest::newRow("network result not 1") << true << true << Answer::RefuseResult << Answer::Accept << "Failed"
                                              << "OK";
        QTest::newRow("password refused") << true << true << Answer::Accept << Answer::RefuseLogin << "OK"
                                          << "Failed";
        // The unit's answer decides the password step, also after the pause;
        // none within the bound is no success.
        QTest::newRow("password silent") << false << true << Answer::Accept << Answer::Silent << "Skipped"
                                         << "Failed";
        QTest::newRow("password refused after the pause")
            << false << true << Answer::Accept << Answer::LateRefusal << "Skipped"
            << "Failed";
        QTest::newRow("password accepted after the pause")
            << false << true << Answer::Accept << Answer::LateAccept << "Skipped"
            << "OK";
        // A network reply that never comes is no success: the bounded wait ends "Failed".
        QTest::newRow("network silent") << true << true << Answer::Silent << Answer::Accept << "Failed"
                                        << "OK";
        QTest::newRow("network reply with bad check bytes")
            << true << false << Answer::BadCheck << Answer::Accept << "Failed"
            << "Skipped";
    }

    void sections()
    {
        QFETCH(bool, chgNet);
        QFETCH(bool, chgPw);
        QFETCH(Answer, net);
        QFETCH(Answer, pw);
        QFETCH(QString, netMark);
        QFETCH(QString, pwMark);

        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        fx.unit->network = answerFor(net);
        fx.unit->password = answerFor(pw);
        PacketProcess::current_target.chg_net = chgNet;
        fx.setPasswordChange(chgPw);

        auto* window = fx.startRun<Set_Window>(main->Exec_Thread);
        if (chgNet || chgPw) {
            // The worker has disabled "OK" before the window could take a click.
            QVERIFY(!window->Progress_OK->isEnabled());
            QVERIFY(!window->Set_PGW->isHidden());
        } else { // nothing to send: done at once
            QVERIFY(!main->Exec_Thread->isRunning());
        }
        QVERIFY(runUntil([&] { return !main->Exec_Thread->isRunning(); }, kPatienceMs));

        const auto colorOf = [](const QString& mark) {
            return mark == "OK" ? kDarkGreen : mark == "Failed" ? kRed : kDarkBlue;
        };
        verifyMark(window->Net_check, netMark, colorOf(netMark));
        verifyMark(window->PW_check, pwMark, colorOf(pwMark));
        QCOMPARE(fx.sectionsSent(1), chgNet ? 1 : 0);
        QCOMPARE(fx.sectionsSent(4), chgPw ? 1 : 0);
        if (!chgNet && !chgPw)
            QVERIFY(fx.net.sent.isEmpty());
        QCOMPARE(PacketProcess::waitfor, PacketProcess::kNothingAwaited); // the run is over
        if (chgPw) // the pause is a full pause, not cut short by the reply
            QVERIFY(fx.clock.elapsed() >= platform::scaledMs(3000));

        // The end: wheel gone below the window, "OK" enabled and focused.
        QVERIFY(window->Set_PGW->isHidden());
        QCOMPARE(window->Set_PGW->y(), 500);
        QVERIFY(window->Progress_OK->isEnabled());
        QVERIFY(window->Svc_check->isHidden());
        QVERIFY(window->RAID_check->isHidden());
        // The log never holds a password, old or new.
        for (int i = 0; i < window->LB1->count(); ++i) {
            const QString row = window->LB1->item(i)->text();
            QVERIFY2(!row.contains(kOldPassword) && !row.contains(kNewPassword), qPrintable(row));
        }
        QVERIFY(fx.dialogs.isEmpty());
    }

    // The request leaves once per interface and the worker gives way between
    // sockets, so the reply can be handled before the worker waits: that
    // wake-up must not be lost.
    void replyBeforeTheWait()
    {
        Main* main = fx.open({kLocal, kSecond}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        // The wait's full bound of 60 s: a lost wake-up holds the run for
        // all of it, however fast or slow the machine.
        platform::testing::setTimeScale(1.0);
        fx.unit->firstCopyOnly = true;
        PacketProcess::current_target.chg_net = true;
        auto* window = fx.startRun<Set_Window>(main->Exec_Thread);
        // Woken by the reply, long before the wait's bound.
        QVERIFY(runUntil([&] { return !main->Exec_Thread->isRunning(); }, kPatienceMs));
        QCOMPARE(fx.sectionsSent(1), 2);
        verifyMark(window->Net_check, "OK", kDarkGreen);
        QVERIFY(fx.clock.elapsed() < platform::scaledMs(60000));
    }

    // Once the run is over a late configuration reply is dropped: it neither
    // turns "Start Browser" off nor changes the address the Complete page opens.
    void lateRepliesAfterTheRun()
    {
        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        fx.unit->network = ConfAnswer{true, 1, QStringLiteral("198.51.100.40"), 0, false};
        PacketProcess::current_target.chg_net = true;
        fx.startRun<Set_Window>(main->Exec_Thread);
        QVERIFY(runUntil([&] { return !main->Exec_Thread->isRunning(); }, kPatienceMs));
        QCOMPARE(PacketProcess::current_target.set_IP(), QStringLiteral("198.51.100.40"));
        QVERIFY(main->Browser_BTN->isEnabled());

        const QByteArray key = PacketProcess::current_target.byte_key();
        for (const QList<Attr>& late : {QList<Attr>{{0x0203, QByteArray(1, 0)}, {0x0100, QByteArray(1, 0)}},
                                        QList<Attr>{{0x0203, QByteArray(1, 1)},
                                                    {0x0100, QByteArray(1, 1)},
                                                    {0x0201, unitwire::ipBytes(QStringLiteral("198.51.100.99"))}}})
            fx.net.deliver(makeReply(2, 4, kLocal, key, late), 11001);
        // Read off the port and then handled or dropped: only then has the
        // window had its chance to take them.
        QVERIFY(repliesDrained(main));
        QCOMPARE(PacketProcess::current_target.set_IP(), QStringLiteral("198.51.100.40"));
        QVERIFY(main->Browser_BTN->isEnabled());
    }

    // A wake-up raised while no network section waited (a late reply of an
    // earlier run) must not end the next wait.
    void staleWakeUpIsCleared()
    {
        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        fx.unit->network = std::nullopt;
        PacketProcess::current_target.chg_net = true;
        runs::configurationReplied().raise();
        auto* window = fx.startRun<Set_Window>(main->Exec_Thread);
        QVERIFY(runUntil([&] { return !main->Exec_Thread->isRunning(); }, kPatienceMs));
        verifyMark(window->Net_check, "Failed", kRed);
        QVERIFY(fx.clock.elapsed() >= platform::scaledMs(60000));
    }

    // Closing the wizard window mid-run stops the worker: nothing it does
    // afterwards touches freed controls or sends anything.
    void closeDuringTheWait()
    {
        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        platform::testing::setTimeScale(1.0);
        fx.unit->network = std::nullopt;
        PacketProcess::current_target.chg_net = true;
        fx.setPasswordChange(true);
        QPointer<Set_Window> window = fx.startRun<Set_Window>(main->Exec_Thread);
        QPointer<platform::Thread> worker = main->Exec_Thread;
        // The request is built a step at a time, giving way between steps.
        QVERIFY(runUntil([&] { return fx.sectionsSent(1) >= 1; }, kPatienceMs));
        QCOMPARE(fx.sectionsSent(1), 1);
        QVERIFY(worker->isRunning());
        main->close();
        QVERIFY(runUntil([&] { return !fx.main; }, kPatienceMs));
        QVERIFY(!worker);
        runs::configurationReplied().raise(); // a reply after the close wakes nobody
        QTest::qWait(50);
        QCOMPARE(fx.sectionsSent(4), 0);
        if (window)
            QVERIFY(window->Net_check->isHidden());
    }

    // "End" on the Change Password page starts the run that the unit's
    // information chose, with its own progress window.
    void endStartsTheChosenRun_data()
    {
        QTest::addColumn<bool>("initialise");
        QTest::newRow("configure system") << false;
        QTest::newRow("initialize new system") << true;
    }

    void endStartsTheChosenRun()
    {
        QFETCH(bool, initialise);
        // A check that fails on the loopback at once: nothing listens on port 1.
        Main* main = fx.open({kLocal}, QStringLiteral("127.0.0.1"));
        QVERIFY(main);
        PacketProcess::current_target.http_port = 1;
        main->Upgrade_radio_btn[initialise ? 0 : 1]->setChecked(true);
        main->new_pass_field->setText(kNewPassword);
        main->cfm_pass_field1->setText(kNewPassword);
        main->NextBTN_Action();
        platform::Thread* worker = initialise ? main->CFG_Thread : main->Exec_Thread;
        QVERIFY(worker->isRunning());
        QVERIFY(runUntil([&] { return !worker->isRunning(); }, kPatienceMs));
        QCOMPARE(fx.sectionsSent(4), 1);
        QVERIFY(PacketProcess::current_target.chg_pw);
        if (initialise) {
            FW_Window* window = platform::findShared<FW_Window>();
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->PW_check->text(), "OK");
            QCOMPARE(window->Seg_chk->text(), "Failed");
            QVERIFY(window->Progress_OK->isEnabled());
            QVERIFY(!platform::findShared<Set_Window>()->isVisible());
        } else {
            Set_Window* window = platform::findShared<Set_Window>();
            QVERIFY(window && window->isVisible());
            QCOMPARE(window->PW_check->text(), "OK");
            QVERIFY(window->Progress_OK->isEnabled());
            QVERIFY(!platform::findShared<FW_Window>());
        }
    }

    void ftpProgress_data()
    {
        QTest::addColumn<QList<int>>("percents");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("green");

        QTest::newRow("out of range ignored") << QList<int>{-1, 101} << "OK" << false << false;
        QTest::newRow("zero writes the text only") << QList<int>{0} << "0 %" << false << false;
        QTest::newRow("first step shows it green") << QList<int>{0, 1} << "1 %" << true << true;
        QTest::newRow("last value") << QList<int>{0, 37, 100, 101} << "100 %" << true << true;
    }

    void ftpProgress()
    {
        QFETCH(QList<int>, percents);
        QFETCH(QString, text);
        QFETCH(bool, shown);
        QFETCH(bool, green);
        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        FW_Window* window = platform::shared<FW_Window>();
        for (int p : percents)
            main->FTP1_Progress(p);
        QCOMPARE(window->UP_chk->text(), text);
        QCOMPARE(!window->UP_chk->isHidden(), shown);
        QCOMPARE(shell::textColor(window->UP_chk) == kDarkGreen, green);
    }

    // A failed upload reports Done, then Error; the failure is on record
    // before the message box lets the waiting worker run.
    void ftpErrorIsRecordedBeforeItsMessage()
    {
        Main* main = fx.open({kLocal}, QStringLiteral("198.51.100.2"));
        QVERIFY(main);
        main->FTP_DONE = false;
        main->FTP_Success = true;
        bool successWhileShown = true;
        fx.onDialog = [&](const platform::DialogRequest&) { successWhileShown = main->FTP_Success; };
        main->FTP1_Done();
        main->FTP1_Error(QStringLiteral("Error: 530 Login incorrect.\r"));
        QVERIFY(main->FTP_DONE);
        QVERIFY(!main->FTP_Success);
        QVERIFY(!successWhileShown);
        QCOMPARE(fx.dialogs, QStringList{"FTP errorError: 530 Login incorrect.\r"});
    }

private:
    RunsFixture fx;
};

QTEST_MAIN(ConfigurationRunTest)
#include "tst_configuration.moc"
