#include "platform/TimeScale.h"
#include "platform/Timer.h"
#include "support/Patience.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using platform::Timer;

namespace {
// A period no test waits out: a countdown that still runs on it has missed its end.
constexpr int kHour = 3600000;
} // namespace

class TimerTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { platform::testing::setTimeScale(1.0); }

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

    void timeScaleAppliesToPeriods()
    {
        platform::testing::setTimeScale(0.0001);
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(kHour); // 360 ms
        t.setMode(Timer::Single);
        QVERIFY(QTest::qWaitFor([&] { return spy.count() == 1; }, kPatienceMs));
    }
};

QTEST_GUILESS_MAIN(TimerTest)
#include "tst_timer.moc"
