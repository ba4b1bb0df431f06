#pragma once
// The wizard tests' wait for "everything sent to the reply port has been
// read", shared by the tests on the in-memory network.

#include "support/Patience.h"

#include "shell/Main.h"
#include "wizard/Wizard.h"


// Runs the event loop until the reply port and the reply backlog are empty:
// every datagram that came has been read and handled (or dropped). The
// socket's own count takes in the datagram it holds for its next read,
// which the fake transport's queue no longer counts.
inline bool repliesDrained(Main* w)
{
    return runUntil([w] { return !w->UDPR->hasPendingDatagrams() && wizard::replyBacklog(*w).count == 0; });
}
