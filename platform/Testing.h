#pragma once
// Seams for tests only. Production code never includes this header.

#include "platform/Dialogs.h"

#include <QString>
#include <QUrl>
#include <functional>

namespace platform {
class Transport;
}

namespace platform::testing {

// The program's own waits, and the waits for real network work (platform/TimeScale.h).
void setTimeScale(double scale);
void setNetworkTimeScale(double scale);

// Answers every dialog instead of showing it; nullptr restores the real boxes.
void setDialogHandler(std::function<int(const DialogRequest&)> handler);

// Receives every URL instead of the browser; nullptr restores the real opener.
void setUrlOpener(std::function<bool(const QUrl&)> opener);

// Replaces the datagram transport; nullptr restores the real one. Not owned.
void setTransport(Transport* transport);

// Where the named mutexes keep their lock files (default /tmp).
void setMutexDirectory(const QString& dir);

} // namespace platform::testing
