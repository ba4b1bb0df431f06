#include "platform/TimeScale.h"
#include "platform/Timer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using platform::Timer;

class TimerTest : public QObject
{
    Q_OBJECT
private slots:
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
        QElapsedTimer clock;
        t.setPeriod(100);
        t.setMode(Timer::Single);
        clock.start();
        QTest::qWait(30);
        t.setPeriod(3000); // the running countdown keeps its end
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 1000);
        QVERIFY(clock.elapsed() < 1000);
    }

    void resetRestartsTheCountdown()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        QElapsedTimer clock;
        t.setPeriod(100);
        t.setMode(Timer::Single);
        clock.start();
        QTest::qWait(60);
        t.reset();
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(clock.elapsed() >= 155);
    }

    void rearmingWithANewPeriodUsesIt()
    {
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(1000);
        t.setMode(Timer::Single);
        t.setPeriod(20);
        t.reset();
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 500);
    }

    void timeScaleAppliesToPeriods()
    {
        platform::testing::setTimeScale(0.01);
        Timer t;
        QSignalSpy spy(&t, &Timer::action);
        t.setPeriod(60000);
        t.setMode(Timer::Single);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 3000);
        platform::testing::setTimeScale(1.0);
    }
};

QTEST_GUILESS_MAIN(TimerTest)
#include "tst_timer.moc"
