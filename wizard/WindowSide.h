#pragma once

class Main;

namespace wizard {

// Gives the protocol module's reply handlers their effects on this window
// (the unit list, the network page, the buttons) and on the progress
// windows. Called by the window's open handler.
void attachWindowSide(Main& w);

} // namespace wizard
