#include "platform/TimeScale.h"
#include "platform/Timer.h"
#include "support/Patience.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using platform::Timer;

Q_DECLARE_METATYPE(platform::Clock)

namespace {
// A period no test waits out: a countdown that still runs on it has missed its end.
constexpr int kHour = 3600000;
} // namespace

class TimerTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        platform::testing::setTimeScale(1.0);
        platform::testing::setNetworkTimeScale(1.0);
    }

    void startsOffAndDoesNothingUntilArmed()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(10);
        QVERIFY(!t.isCounting());
        QTest::qWait(50);
        QCOMPARE(spy.count(), 0);
    }

    void singleShotFiresOnceAndTurnsOff()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(20);
        t.setMode(Timer::Single);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(t.mode(), Timer::Off);
        QTest::qWait(60);
        QCOMPARE(spy.count(), 1);
    }

    void repeatingFiresEveryPeriod()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(10);
        t.setMode(Timer::Multiple);
        QTRY_VERIFY(spy.count() >= 3);
        t.setMode(Timer::Off);
        const int n = spy.count();
        QTest::qWait(40);
        QCOMPARE(spy.count(), n);
    }

    void disablingStopsIt()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(20);
        t.setMode(Timer::Single);
        t.setEnabled(false);
        QTest::qWait(60);
        QCOMPARE(spy.count(), 0);
        t.setEnabled(true); // counts again from now
        QTRY_COMPARE(spy.count(), 1);
    }

    void periodChangeDoesNotRestartTheCountdown()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(100);
        t.setMode(Timer::Single);
        QTest::qSleep(30);  // mid-countdown: with no event loop running it cannot end before the change
        t.setPeriod(kHour); // the running countdown keeps its end
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, kPatienceMs));
    }

    void resetRestartsTheCountdown()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(100);
        t.setMode(Timer::Single);
        // No event loop runs meanwhile, so the first countdown cannot end before the reset,
        // however long the sleep takes; had it ended, a reset that fails to restart would fire at once.
        QTest::qSleep(60);
        QElapsedTimer sinceReset;
        sinceReset.start();
        t.reset();
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, kPatienceMs));
        QVERIFY2(sinceReset.elapsed() >= 95, qPrintable(QString::number(sinceReset.elapsed())));
    }

    void rearmingWithANewPeriodUsesIt()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(kHour);
        t.setMode(Timer::Single);
        t.setPeriod(20);
        t.reset();
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, kPatienceMs));
    }

    // A timer's period follows the scale of its own clock and never the other's.
    void scaleOfItsClockAppliesToThePeriod_data()
    {
        QTest::addColumn<platform::Clock>("clock");
        QTest::addColumn<double>("programScale");
        QTest::addColumn<double>("networkScale");
        QTest::addColumn<bool>("fires"); // an hour at 0.0001 is 360 ms
        QTest::newRow("program, program's scale") << platform::Clock::Program << 0.0001 << 1.0 << true;
        QTest::newRow("program, network's scale") << platform::Clock::Program << 1.0 << 0.0001 << false;
        QTest::newRow("network, network's scale") << platform::Clock::Network << 1.0 << 0.0001 << true;
        QTest::newRow("network, program's scale") << platform::Clock::Network << 0.0001 << 1.0 << false;
    }
    void scaleOfItsClockAppliesToThePeriod()
    {
        QFETCH(platform::Clock, clock);
        QFETCH(double, programScale);
        QFETCH(double, networkScale);
        QFETCH(bool, fires);
        platform::testing::setTimeScale(programScale);
        platform::testing::setNetworkTimeScale(networkScale);
        Timer t(nullptr, clock);
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(kHour);
        t.setMode(Timer::Single);
        // Twice the short period: the loop fires timers in the order they are
        // due, so a period on the short scale ends first.
        QTimer later;
        later.setSingleShot(true);
        later.setTimerType(Qt::PreciseTimer);
        later.start(720);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() > 0 || !later.isActive(); }, kPatienceMs));
        QCOMPARE(spy.count() > 0, fires);
    }
};

QTEST_GUILESS_MAIN(TimerTest)
#include "tst_timer.moc"
