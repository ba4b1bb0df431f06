#include "platform/TimeScale.h"

#include <cmath>

namespace platform {

namespace {
double g_scale = 1.0;
double g_networkScale = 1.0;

double validScale(double scale) { return scale > 0 ? scale : 1.0; }
} // namespace

double timeScale() { return g_scale; }

int scaledMs(int ms, Clock clock)
{
    if (ms <= 0)
        return 0;
    return static_cast<int>(std::ceil(ms * (clock == Clock::Network ? g_networkScale : g_scale)));
}

void testing::setTimeScale(double scale) { g_scale = validScale(scale); }

void testing::setNetworkTimeScale(double scale) { g_networkScale = validScale(scale); }

} // namespace platform
