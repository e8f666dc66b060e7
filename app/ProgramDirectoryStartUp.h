#pragma once

#include "install/ProgramDirectoryClaim.h"

namespace quorw::app {

// Before the window shows: takes the program directory for this process,
// removes what killed installs left and completes an unfinished install,
// telling the user through real message boxes. When the claim is not held
// the process ends with its exitCode(); it must live as long as the process.
install::ProgramDirectoryClaim claimProgramDirectory();

} // namespace quorw::app
