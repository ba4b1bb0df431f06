#include "shell/Target.h"

namespace shell {

namespace {
int g_slotLimit = 0;
}

// Held here until the protocol module's unit record is in the build.
int slotLimit()
{
    return g_slotLimit;
}
void setSlotLimit(int limit)
{
    g_slotLimit = limit;
}

void acceptExchange() {}

} // namespace shell
