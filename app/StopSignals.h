#pragma once

namespace quorw::app {

// Ctrl+C (SIGINT) and SIGTERM ask the command line to stop after the slice
// or package in hand instead of ending it on the spot; a second one ends the
// process at once, which the install journal is made for.
void catchStopSignals();

bool stopRequested() noexcept;

} // namespace quorw::app
