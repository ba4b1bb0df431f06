#include "platform/Dialogs.h"
#include "platform/Testing.h"
#include "platform/Thread.h"
#include "platform/Timer.h"
#include "support/Patience.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

using platform::Thread;

Q_DECLARE_METATYPE(platform::Clock)

class ThreadTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup()
    {
        platform::testing::setDialogHandler(nullptr);
        platform::testing::setTimeScale(1.0);
        platform::testing::setNetworkTimeScale(1.0);
    }

    void runStartsAtOnceUntilFirstGiveWay()
    {
        Thread t;
        QStringList steps;
        t.setBody([&] {
            steps << "a";
            platform::giveWay();
            steps << "b";
        });
        QVERIFY(t.run());
        // No event loop has run yet, so "a" was written inside run() itself; "b" needs the loop
        // that QTRY_VERIFY spins.
        QCOMPARE(steps, QStringList{"a"});
        QVERIFY(t.isRunning());
        QVERIFY(!t.run()); // refused while running
        QTRY_VERIFY(!t.isRunning());
        QCOMPARE(steps, (QStringList{"a", "b"}));
        QVERIFY(t.run()); // and may run again once finished
        QTRY_VERIFY(!t.isRunning());
    }

    void giveWayAndSleepOnMainContext()
    {
        QVERIFY(Thread::current() == nullptr);
        platform::giveWay(); // a no-op, must not crash or block
        QElapsedTimer clock;
        clock.start();
        platform::sleep(20);
        QVERIFY(clock.elapsed() >= 20);
    }

    void sleepNeverReturnsEarly_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("0") << 0;
        QTest::newRow("1") << 1;
        QTest::newRow("15") << 15;
        QTest::newRow("120") << 120;
    }
    void sleepNeverReturnsEarly()
    {
        QFETCH(int, ms);
        Thread t;
        // A body that never got past its sleep leaves -1, which fails the row for 0 ms too.
        qint64 slept = -1;
        t.setBody([&] {
            QElapsedTimer clock;
            clock.start();
            platform::sleep(ms);
            slept = clock.nsecsElapsed();
        });
        t.run();
        QTRY_VERIFY(!t.isRunning());
        QVERIFY2(slept >= qint64(ms) * 1000000, qPrintable(QString::number(slept)));
    }

    void timeScaleShortensSleeps()
    {
        platform::testing::setTimeScale(0.0001);
        Thread t;
        t.setBody([] { platform::sleep(3600000); }); // an hour becomes 360 ms
        t.run();
        QVERIFY(QTest::qWaitFor([&] { return !t.isRunning(); }, kPatienceMs));
    }

    void killUnwindsSleepingThreadAndCancelsItsWakeUp()
    {
        // On the heap so that the thread can be destroyed midway, before the time its sleep would
        // have ended.
        auto t = std::make_unique<Thread>();
        bool unwound = false, after = false;
        struct Guard
        {
            bool& flag;
            ~Guard() { flag = true; }
        };
        t->setBody([&] {
            Guard g{unwound};
            platform::sleep(50);
            after = true;
        });
        t->run();
        QSignalSpy finished(t.get(), &Thread::finished);
        t->kill();
        // Checked with no event loop in between: kill() must have unwound the body and emitted
        // finished by the time it returns.
        QVERIFY(unwound);
        QVERIFY(!after);
        QVERIFY(!t->isRunning());
        QCOMPARE(finished.count(), 1);
        t->kill(); // killing a thread that is not running does nothing
        t.reset(); // its timer goes with it: nothing may fire into freed memory
        // Twice the 50 ms of the sleep, with the event loop running, so a wake-up left behind
        // would fire now.
        QTest::qWait(100);
        QVERIFY(!after);
    }

    void destroyingASleepingThreadUnwindsIt()
    {
        bool unwound = false;
        {
            Thread t;
            struct Guard
            {
                bool& flag;
                ~Guard() { flag = true; }
            };
            t.setBody([&] {
                Guard g{unwound};
                platform::sleep(10000);
            });
            t.run();
        }
        QVERIFY(unwound);
    }

    void oneThreadKillsAnother()
    {
        Thread sleeper, killer;
        bool sleeperDone = false;
        sleeper.setBody([&] {
            platform::sleep(10000);
            sleeperDone = true;
        });
        killer.setBody([&] {
            // Puts the kill off until both run() calls have returned, so that it comes from a
            // resumed thread while the sleeper is in its sleep.
            platform::giveWay();
            sleeper.kill();
        });
        sleeper.run();
        killer.run();
        QTRY_VERIFY(!killer.isRunning());
        QVERIFY(!sleeper.isRunning());
        QVERIFY(!sleeperDone);
    }

    void wakeSignalKeepsARaiseBeforeTheWait()
    {
        platform::WakeSignal signal;
        Thread t;
        bool woke = false;
        t.setBody([&] {
            platform::giveWay(); // the raise comes while the worker is not yet waiting
            signal.wait();
            woke = true;
        });
        signal.clear();
        t.run();
        // run() came back at giveWay(), so nobody waits yet and the signal has to remember the
        // raise.
        signal.raise();
        QTRY_VERIFY(woke);
        QVERIFY(!signal.isRaised()); // the wait consumed it
    }

    void wakeSignalWakesAWaitingThread()
    {
        platform::WakeSignal signal;
        Thread t;
        bool woke = false;
        t.setBody([&] {
            signal.wait();
            woke = true;
        });
        t.run();
        QTest::qWait(30);
        QVERIFY(!woke);
        signal.raise();
        QTRY_VERIFY(woke);
    }

    void wakeSignalRaisedOutsideASectionIsClearedByTheNextClear()
    {
        platform::WakeSignal signal;
        signal.raise(); // e.g. a late reply with nobody waiting
        Thread t;
        bool woke = false;
        t.setBody([&] {
            signal.clear(); // the next section starts clean
            signal.wait();
            woke = true;
        });
        t.run();
        // Had clear() left the early raise in place, the wait would have ended at once and woke
        // would be true.
        QTest::qWait(50);
        QVERIFY(!woke);
        signal.raise();
        QTRY_VERIFY(woke);
    }

    void killWhileWaitingOnWakeSignal()
    {
        platform::WakeSignal signal;
        Thread t;
        t.setBody([&] { signal.wait(); });
        t.run();
        t.kill();
        QVERIFY(!t.isRunning());
        signal.raise(); // nobody waits any more: nothing happens
        QTest::qWait(10);
        QVERIFY(!t.isRunning());
    }

    void waitForSignalWithTimeOut()
    {
        QTimer source;
        source.setSingleShot(true);
        Thread t;
        // Stays -1 while the wait goes on, then becomes 1 if the signal came or 0 if time ran out.
        int result = -1;
        t.setBody([&] { result = platform::waitForSignal(&source, &QTimer::timeout, 2000) ? 1 : 0; });
        // Started before the thread waits, yet it cannot be missed: a QTimer fires from the event
        // loop, which spins only after run() has returned.
        source.start(20);
        t.run();
        QVERIFY(QTest::qWaitFor([&] { return result == 1; }, kPatienceMs));

        result = -1;
        QElapsedTimer clock;
        clock.start();
        // The single-shot source is spent, so this wait must last its full 2000 ms.
        t.run(); // nothing emits now
        QVERIFY(QTest::qWaitFor([&] { return result == 0; }, kPatienceMs));
        QVERIFY(clock.elapsed() >= 2000 - 1);
        QVERIFY(!platform::waitForSignal(&source, &QTimer::timeout, 10)); // main context cannot wait
    }

    // A wait's time-out follows the scale of its own clock and never the other's.
    void waitForSignalFollowsItsClock_data()
    {
        QTest::addColumn<platform::Clock>("clock");
        QTest::addColumn<double>("programScale");
        QTest::addColumn<double>("networkScale");
        QTest::addColumn<bool>("timesOut"); // an hour at 0.0001 is 360 ms
        QTest::newRow("program, program's scale") << platform::Clock::Program << 0.0001 << 1.0 << true;
        QTest::newRow("program, network's scale") << platform::Clock::Program << 1.0 << 0.0001 << false;
        QTest::newRow("network, network's scale") << platform::Clock::Network << 1.0 << 0.0001 << true;
        QTest::newRow("network, program's scale") << platform::Clock::Network << 0.0001 << 1.0 << false;
    }
    void waitForSignalFollowsItsClock()
    {
        QFETCH(platform::Clock, clock);
        QFETCH(double, programScale);
        QFETCH(double, networkScale);
        QFETCH(bool, timesOut);
        platform::testing::setTimeScale(programScale);
        platform::testing::setNetworkTimeScale(networkScale);
        QTimer never; // nothing starts it
        bool timedOut = false;
        Thread t;
        t.setBody([&] { timedOut = !platform::waitForSignal(&never, &QTimer::timeout, 3600000, clock); });
        t.run();
        // Twice the short time-out: the loop fires timers in the order they
        // are due, so the thread's wake-up on the short scale comes first.
        QTimer later;
        later.setSingleShot(true);
        later.setTimerType(Qt::PreciseTimer);
        later.start(720);
        QVERIFY(QTest::qWaitFor([&] { return timedOut || !later.isActive(); }, kPatienceMs));
        QCOMPARE(timedOut, timesOut);
    }

    void modalBoxOnMainKeepsThreadsAndTimersRunning()
    {
        Thread t;
        int ticks = 0, timerTicks = 0;
        t.setBody([&] {
            for (;;) {
                platform::sleep(10);
                ++ticks;
            }
        });
        platform::Timer timer;
        timer.setPeriod(10);
        timer.setMode(platform::Timer::Multiple);
        connect(&timer, &platform::Timer::action, [&] { ++timerTicks; });
        t.run();
        // Close the real box from inside its own event loop once both have ticked
        // enough, or once a slow machine has had ample time.
        QElapsedTimer shown;
        shown.start();
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            // With 7 ticks and 4 timer ticks the box stays open; at 5 and 5 it closes. The time
            // limit turns a stall into a failed check below instead of a hang.
            if ((ticks < 5 || timerTicks < 5) && shown.elapsed() < kPatienceMs)
                return;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w))
                    box->done(0);
        });
        closer.start(20);
        // Returns once closer has ended the box. Both counters are still 0 here, as neither the
        // sleep nor the timer gets on without an event loop, so what they reach is counted while
        // the box is up.
        platform::message(QStringLiteral("<b>not markup</b>"));
        QVERIFY2(ticks >= 5, qPrintable(QString::number(ticks)));
        QVERIFY2(timerTicks >= 5, qPrintable(QString::number(timerTicks)));
        t.kill();
    }

    void boxRequestedByThreadIsShownByMainAndThreadResumesAfter()
    {
        QStringList log;
        // A made-up address, never dereferenced: null means the main context, so it cannot also
        // mean that the handler was not called.
        Thread* shownFrom = reinterpret_cast<Thread*>(1);
        platform::testing::setDialogHandler([&](const platform::DialogRequest& r) {
            shownFrom = Thread::current();
            log << "box:" + r.text;
            return 0;
        });
        Thread t;
        t.setBody([&] {
            log << "before";
            platform::message(QStringLiteral("FTP error"));
            log << "after";
        });
        t.run();
        QCOMPARE(log, QStringList{"before"}); // the box waits for the main context
        QTRY_VERIFY(!t.isRunning());
        QCOMPARE(log, (QStringList{"before", "box:FTP error", "after"}));
        QVERIFY(shownFrom == nullptr);
    }

    void realBoxFromThreadShowsPlainText()
    {
        Thread t;
        bool after = false;
        QString shownText;
        // Starts as a value other than the expected PlainText, so the last check passes only if a
        // box was really read.
        Qt::TextFormat format = Qt::AutoText;
        QTimer poll;
        connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    shownText = box->text();
                    format = box->textFormat();
                    QVERIFY(Thread::current() == nullptr);
                    box->done(0);
                }
        });
        poll.start(20);
        t.setBody([&] {
            platform::message(QStringLiteral("<i>unit</i>"));
            after = true;
        });
        t.run();
        QVERIFY(QTest::qWaitFor([&] { return after; }, kPatienceMs));
        QCOMPARE(shownText, QStringLiteral("<i>unit</i>"));
        QCOMPARE(format, Qt::PlainText);
    }

    void killedBeforeItsBoxIsShownSkipsTheBox()
    {
        int shown = 0;
        platform::testing::setDialogHandler([&](const platform::DialogRequest&) { return ++shown, 0; });
        Thread t;
        t.setBody([] { platform::message(QStringLiteral("late")); });
        t.run();
        // The thread dies between asking for the box and the event loop that would show it; the 20
        // ms that follow give a leftover request its chance to appear.
        t.kill();
        QTest::qWait(20);
        QCOMPARE(shown, 0);
    }
};

// The message boxes are widgets and need a QApplication, which QTEST_MAIN creates and
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(ThreadTest)
#include "tst_threads.moc"
