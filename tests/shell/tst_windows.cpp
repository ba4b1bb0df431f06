// The windows' lives: the welcome window's hand-over, the progress windows'
// "OK" and their refusal of a user's close, and the wizard window's close,
// which stops everything of the window.
#include "ShellFixture.h"

#include "platform/Thread.h"
#include "platform/TimeScale.h"
#include "shell/App.h"
#include "shell/Controls.h"
#include "shell/FW_Window.h"
#include "shell/Quenda1.h"
#include "shell/Set_Window.h"
#include "support/Patience.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtTest/qtestspontaneevent.h>

namespace {
// A close from the window system (close box, Alt+F4), as the platform
// plugin delivers it; true when the window accepted it.
bool userClose(QWidget* window)
{
    QCloseEvent event;
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(window, &event);
    return event.isAccepted();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestWindows : public QObject
{
    Q_OBJECT
private slots:
    void init() { m_fixture = std::make_unique<ShellFixture>(); }
    void cleanup() { m_fixture.reset(); }

    void welcomeHandsOverWhenItsTimerFires();
    void startHandsOverAtOnce();
    void welcomeComesBackFreshAfterItsClose();
    void progressWindowsRefuseTheUsersClose_data();
    void progressWindowsRefuseTheUsersClose();
    void setWindowOkLeadsToComplete();
    void fwWindowOkLeadsToComplete();
    void sharedInstances();
    void closingTheWizardStopsEverythingOfIt_data();
    void closingTheWizardStopsEverythingOfIt();

private:
    std::unique_ptr<ShellFixture> m_fixture;
};

void TestWindows::welcomeHandsOverWhenItsTimerFires()
{
    platform::testing::setTimeScale(0.05); // 2000 ms -> 100 ms
    Main* wizard = m_fixture->openWizard();
    QVERIFY(!wizard->isVisible());
    QPointer<Quenda1> welcome = platform::shared<Quenda1>();
    QVERIFY(App::autoQuit());
    QVERIFY(welcome->isVisible());
    QVERIFY(QTest::qWaitFor([wizard] { return wizard->isVisible(); }, kPatienceMs));
    QVERIFY(!platform::findShared<Quenda1>());
    settle();
    QVERIFY(welcome.isNull());
    QCOMPARE(platform::findShared<Main>(), wizard);
}

void TestWindows::startHandsOverAtOnce()
{
    Main* wizard = m_fixture->openWizard();
    Quenda1* welcome = platform::shared<Quenda1>();
    QSignalSpy fired(welcome->Timer1, &platform::Timer::action);
    QTest::mouseClick(welcome->BTN_Next, Qt::LeftButton);
    QVERIFY(wizard->isVisible());
    QVERIFY(!welcome->isVisible());
    QVERIFY(!platform::findShared<Quenda1>());
    QVERIFY(!welcome->Timer1->isCounting());
    settle();
    QTest::qWait(50);
    QCOMPARE(fired.count(), 0);
    QVERIFY(wizard->isVisible());
}

void TestWindows::welcomeComesBackFreshAfterItsClose()
{
    Quenda1* first = platform::shared<Quenda1>();
    first->Timer1->setEnabled(false);
    first->close();
    settle();
    // The wizard's Exit refers to it again to close it: a fresh, armed one.
    Quenda1* second = platform::shared<Quenda1>();
    QVERIFY(second->Timer1->isCounting());
    QCOMPARE(second->Timer1->period(), 2000);
    second->close();
    settle();
    QVERIFY(!platform::findShared<Quenda1>());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void TestWindows::progressWindowsRefuseTheUsersClose_data()
{
    QTest::addColumn<bool>("firmware");
    QTest::addColumn<bool>("running");
    QTest::newRow("Set_Window, run active") << false << true;
    QTest::newRow("Set_Window, run done") << false << false;
    QTest::newRow("FW_Window, run active") << true << true;
    QTest::newRow("FW_Window, run done") << true << false;
}

void TestWindows::progressWindowsRefuseTheUsersClose()
{
    QFETCH(bool, firmware);
    QFETCH(bool, running);
    auto* window = firmware ? static_cast<shell::ProgressWindow*>(platform::shared<FW_Window>())
                            : static_cast<shell::ProgressWindow*>(platform::shared<Set_Window>());
    auto* ok = window->findChild<QPushButton*>(QStringLiteral("Progress_OK"));
    window->show();
    ok->setEnabled(!running);
    // The only way out for the user is "OK": no close box, Alt+F4 ignored.
    QVERIFY(!(window->windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!userClose(window));
    settle();
    QVERIFY(window->isVisible());
    QVERIFY(firmware ? static_cast<QWidget*>(platform::findShared<FW_Window>()) == window
                     : static_cast<QWidget*>(platform::findShared<Set_Window>()) == window);
    // The program's own close still works.
    QPointer<QWidget> guard(window);
    QVERIFY(window->close());
    settle();
    QVERIFY(guard.isNull());
}

void TestWindows::setWindowOkLeadsToComplete()
{
    Main* wizard = m_fixture->openWizard();
    wizard->move_to_phase(5);
    QPointer<Set_Window> set = platform::shared<Set_Window>();
    set->LB1->addItem(QStringLiteral("ID:admin"));
    set->Net_check->show();
    set->show();
    QTest::mouseClick(set->Progress_OK, Qt::LeftButton);
    QCOMPARE(wizard->current_phase, 6);
    settle();
    QVERIFY(set.isNull());
    // The phase change made a fresh hidden window in its design state.
    Set_Window* fresh = platform::findShared<Set_Window>();
    QVERIFY(fresh);
    QVERIFY(!fresh->isVisible());
    QCOMPARE(fresh->LB1->count(), 0);
    QVERIFY(fresh->Net_check->isHidden());
    QVERIFY(fresh->Set_PGW->isHidden());
    QVERIFY(fresh->Progress_OK->isEnabled());
}

void TestWindows::fwWindowOkLeadsToComplete()
{
    Main* wizard = m_fixture->openWizard();
    wizard->move_to_phase(5);
    QPointer<FW_Window> fw = platform::shared<FW_Window>();
    fw->show();
    QTest::mouseClick(fw->Progress_OK, Qt::LeftButton);
    QCOMPARE(wizard->current_phase, 6);
    QVERIFY(!platform::findShared<FW_Window>());
    settle();
    QVERIFY(fw.isNull());
    QCOMPARE(platform::findShared<Main>(), wizard);
}

void TestWindows::sharedInstances()
{
    Main* wizard = platform::shared<Main>();
    QCOMPARE(platform::shared<Main>(), wizard);
    QCOMPARE(QApplication::topLevelWidgets().count(QPointer<QWidget>(wizard).data()), 1);
    wizard->current_phase = 6;
    wizard->Old_PW = QStringLiteral("secret");
    wizard->close();
    settle();
    Main* again = platform::shared<Main>();
    QCOMPARE(again->Old_PW, QString());
    QVERIFY(again->current_phase != 6);
}

void TestWindows::closingTheWizardStopsEverythingOfIt_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("close()") << false;
    QTest::newRow("close box") << true;
}

void TestWindows::closingTheWizardStopsEverythingOfIt()
{
    QFETCH(bool, closeBox);
    Main* wizard = m_fixture->openWizard();
    wizard->show();
    // Workers that write the window's controls for as long as they run.
    int steps = 0;
    platform::WakeSignal never;
    wizard->pg_thread->setBody([wizard, &steps] {
        for (;;) {
            wizard->PgBar->setValue(++steps % 100);
            platform::sleep(5);
        }
    });
    wizard->Exec_Thread->setBody([wizard, &never] {
        never.wait();
        wizard->Browser_BTN->setEnabled(false);
    });
    wizard->CFG_Thread->setBody([wizard, &steps] {
        for (;;) {
            wizard->PG2->setValue(++steps % 100);
            platform::giveWay();
        }
    });
    for (platform::Thread* t : {wizard->pg_thread, wizard->Exec_Thread, wizard->CFG_Thread}) {
        t->kill(); // the first discovery's progress thread
        QVERIFY(t->run());
    }
    wizard->upg_timer->setEnabled(true);
    QPointer<FW_Window> fw = platform::shared<FW_Window>();
    fw->show();
    fw->Progress_OK->setEnabled(false); // a firmware run in progress
    QTest::qWait(20);
    QVERIFY(steps > 0);

    // A request's time-out, armed last: no event loop turn comes before the
    // close, so it cannot have fired yet, however slow the machine.
    int timeouts = 0;
    connect(wizard->Timer1, &platform::Timer::action, [&timeouts] { ++timeouts; });
    wizard->Timer1->setMode(platform::Timer::Single);
    wizard->Timer1->setPeriod(30);
    wizard->Timer1->reset();
    QVERIFY(wizard->Timer1->isCounting());
    // Started just after it, as long: once this is due, so was the time-out.
    QTimer timeoutDue;
    timeoutDue.setSingleShot(true);
    timeoutDue.setTimerType(Qt::PreciseTimer);
    timeoutDue.start(platform::scaledMs(30));

    QPointer<Main> guard(wizard);
    if (closeBox)
        QVERIFY(userClose(wizard));
    else
        QVERIFY(wizard->close());
    for (platform::Thread* t : {wizard->pg_thread, wizard->Exec_Thread, wizard->CFG_Thread})
        QVERIFY(!t->isRunning());
    QVERIFY(!wizard->Timer1->isCounting());
    QVERIFY(!wizard->upg_timer->isCounting());
    QVERIFY(!platform::findShared<FW_Window>());
    settle();
    QVERIFY(guard.isNull());
    QVERIFY(fw.isNull());

    // Nothing late brings a wizard window back: no worker step, no time-out,
    // no reply on the listening port.
    const int stepsAtClose = steps;
    never.raise();
    m_fixture->transport.deliver(QByteArray(64, '\0'), 11001);
    // By then a worker's 5 ms step would be due as well.
    QVERIFY(QTest::qWaitFor([&timeoutDue] { return !timeoutDue.isActive(); }, kPatienceMs));
    QCOMPARE(steps, stepsAtClose);
    QCOMPARE(timeouts, 0);
    QVERIFY(!platform::findShared<Main>());
    QVERIFY(!platform::findShared<FW_Window>());
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
