#include "shell/Target.h"

namespace shell {

// Bridged to the protocol module's unit record once it is in the build.
int slotLimit()
{
    return 0;
}

void acceptExchange() {}

} // namespace shell
