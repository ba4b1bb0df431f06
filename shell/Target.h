#pragma once

// What the shell reads and writes of the unit record.
namespace shell {
// The slot limit hdd_bays of the unit being set up (5 after a login request).
int slotLimit();
void setSlotLimit(int limit);
// The progress windows' "OK": the exchange is accepted (req_ok true).
void acceptExchange();
} // namespace shell
