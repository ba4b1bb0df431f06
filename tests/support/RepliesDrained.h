#pragma once
// The wizard tests' wait for "everything sent to the reply port has been
// read", shared by the tests on the in-memory network.

#include "support/Patience.h"

#include "shell/Main.h"
#include "wizard/Wizard.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

// Runs the event loop until the reply port and the reply backlog are empty:
// every datagram that came has been read and handled (or dropped). The
// socket's own count takes in the datagram it holds for its next read,
// which the fake transport's queue no longer counts. A plain event loop, as
// the program runs: QTest::qWaitFor sleeps between turns, which would spread
// a flood read in slices over thousands of sleeps.
inline bool repliesDrained(Main* w)
{
    const auto drained = [w] { return !w->UDPR->hasPendingDatagrams() && wizard::replyBacklog(*w).count == 0; };
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (drained() || clock.elapsed() > kPatienceMs)
            loop.quit();
    });
    poll.start(5);
    loop.exec();
    return drained();
}
