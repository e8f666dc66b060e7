#pragma once

namespace quorw::app {

// What RunCommandLine returns when the arguments ask for the window.
inline constexpr int kOpenTheWindow = -1;

// The program's command line (HelpText() describes it): the exit code, or
// kOpenTheWindow when there is no argument. `version` is what --version prints.
int RunCommandLine(int argc, char* argv[], const char* version);

} // namespace quorw::app
