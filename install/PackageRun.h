#pragma once

#include "install/InstallHost.h"
#include "install/platform/Platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kStartFailedMessage = "Error!";

enum class RunOutcome {
    Ended,         // the package's process has ended
    FailedToStart, // "Error!" was shown; nothing runs
    Interrupted,   // the application is closing; the package goes on running
    Busy,          // another package run was waiting; nothing was started
};

struct PackageRunResult {
    RunOutcome outcome = RunOutcome::Ended;
    // Ended: the package's exit code, when the system gave a way to read it.
    std::optional<std::uint32_t> exitCode;
    // FailedToStart: the system's reason.
    std::string reason;
};

// Starts the package file program directory + "/" + key + ".exe" with no
// arguments and waits for its process to end, handling the window's events
// meanwhile. One run at a time: a call made from the events of a waiting run
// starts nothing, shows nothing and gives Busy. `started` is told the
// process once it runs, before the wait.
PackageRunResult runPackage(std::string_view key, InstallHost& host,
                            const std::function<void(const platform::Process&)>& started = {});

// runPackage's outcome alone.
RunOutcome RunPackageAndWait(std::string_view key, InstallHost& host);

// True while RunPackageAndWait waits for a package.
bool packageRunInProgress() noexcept;

} // namespace quorw::install
