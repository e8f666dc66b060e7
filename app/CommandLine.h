#pragma once

namespace quorw::app {

// What runCommandLine returns when the arguments ask for the window.
inline constexpr int kOpenTheWindow = -1;

// The program's command line (helpText() describes it): the exit code, or
// kOpenTheWindow when there is no argument. `version` is what --version prints.
int runCommandLine(int argc, char* argv[], const char* version);

} // namespace quorw::app
