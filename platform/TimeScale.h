#pragma once

namespace platform {

// Every sleep and timer period goes through this, so tests can run the
// two-minute restart wait in a fraction of a second. Only test code can
// change the scale (platform/Testing.h); the program always runs at 1.0.
double timeScale();
int scaledMs(int ms);

namespace testing {
// For tests only (also declared in platform/Testing.h).
void setTimeScale(double scale);
} // namespace testing

} // namespace platform
