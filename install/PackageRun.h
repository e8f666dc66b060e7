#pragma once

#include "InstallHost.h"

#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kStartFailedMessage = "Error!";

enum class RunOutcome {
    Ended,         // the package's process has ended, whatever its exit code
    FailedToStart, // "Error!" was shown; nothing runs
    Interrupted,   // the application is closing; the package goes on running
    Busy,          // another package run was waiting; nothing was started
};

// Starts the package file program directory + "/" + key + ".exe" with no
// arguments and waits for its process to end, handling the window's events
// meanwhile. One run at a time: a call made from the events of a waiting run
// starts nothing, shows nothing and returns Busy.
RunOutcome RunPackageAndWait(std::string_view key, InstallHost& host);

// True while RunPackageAndWait waits for a package.
bool PackageRunInProgress() noexcept;

} // namespace quorw::install
