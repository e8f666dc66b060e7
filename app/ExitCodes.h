#pragma once

#include "install/ProgramDirectoryClaim.h"

namespace quorw::app {

// How the command line ends, for scheduled tasks and scripts; --help and the
// README give the same table.
inline constexpr int kExitDone = 0;               // everything done, or nothing to do
inline constexpr int kExitNotAllInstalled = 1;    // a package failed or was refused
inline constexpr int kExitUsage = 2;              // unknown option, missing argument
inline constexpr int kExitCatalogueUnusable = 3;  // unreachable, login refused, settings unusable
inline constexpr int kExitAnotherUpdater = install::kAnotherUpdaterExitCode;

static_assert(kExitAnotherUpdater == 4);

} // namespace quorw::app
