#pragma once

namespace quorw::app {

// The program is a window program on Windows, which gets no console of its
// own: with a command, its output goes to the console of the shell that
// started it, unless that shell redirected it. Does nothing elsewhere.
void useParentConsole();

} // namespace quorw::app
