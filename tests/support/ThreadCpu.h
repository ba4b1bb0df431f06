#pragma once
// The CPU time the calling thread has used. A stall or a busy loop of the
// window thread shows in it however busy the machine is, where the wall
// clock would also count the time others took.

#include <QtGlobal>

#include <time.h>

inline qint64 threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}
