#pragma once
// The CPU time the calling thread has used. A stall or a busy loop of the
// window thread shows in it however busy the machine is, where the wall
// clock would also count the time others took.

#include <QEventLoop>
#include <QTimer>
#include <QtGlobal>

#include <time.h>

inline qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

// Runs the event loop for ms of wall-clock time and returns the CPU time the
// thread spent meanwhile: near zero for a program at rest.
inline qint64 threadCpuMsWhileIdle(int ms)
{
    const qint64 before = threadCpuMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return threadCpuMs() - before;
}
