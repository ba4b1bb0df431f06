/*
 * Holds the global time scale and rounds scaled times up, so 7 ms at 0.1 becomes 1, not 0.
 */
#include "platform/TimeScale.h"

#include <cmath>

namespace platform {

namespace {
double g_scale = 1.0;
}

double timeScale() { return g_scale; }

int scaledMs(int ms)
{
    if (ms <= 0)
        return 0;
    return static_cast<int>(std::ceil(ms * g_scale));
}

void testing::setTimeScale(double scale) { g_scale = scale > 0 ? scale : 1.0; }

} // namespace platform
