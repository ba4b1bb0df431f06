#pragma once

namespace platform {

// Every sleep and timer period goes through a scale, so tests can run the
// two-minute restart wait in a fraction of a second. Only test code can
// change a scale (platform/Testing.h); the program always runs at 1.0.
//
// A wait for real network work on this machine (the FTP client's inactivity
// timer, the reachability check's wait for the unit's page) lasts as long as
// the sockets and the peer take, which no test can hurry: it keeps the
// network's scale, so a test can hurry the program's own waits and leave the
// network's time-outs at their full length however slow the machine is.
enum class Clock { Program, Network };

double timeScale();
int scaledMs(int ms, Clock clock = Clock::Program);

namespace testing {
// For tests only (also declared in platform/Testing.h).
void setTimeScale(double scale);
void setNetworkTimeScale(double scale);
} // namespace testing

} // namespace platform
