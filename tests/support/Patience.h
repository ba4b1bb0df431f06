#pragma once
// How long a test waits for what it expects before it calls it lost. Only a
// hang should reach it: it leaves room for a sanitizer build on a slow,
// shared machine, where a whole firmware run can take two minutes.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

inline constexpr int kPatienceMs = 120000;

// Runs the event loop, as the program does, until done() holds or limitMs
// have passed; returns done(). QTest::qWaitFor sleeps 10 ms between its
// turns, in which no timer fires: the worker threads, which give way on
// timers, would crawl, and a flood read in slices would spread over
// thousands of sleeps.
inline bool runUntil(const std::function<bool()>& done, int limitMs = kPatienceMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QEventLoop slice;
        QTimer::singleShot(5, &slice, &QEventLoop::quit);
        slice.exec();
        // From the caller's level, as qWaitFor does: a window closed here
        // and deleted later is gone before done() looks.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}
