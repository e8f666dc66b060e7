#include "PackageRun.h"

#include "platform/Platform.h"

#include <chrono>
#include <string>

namespace quorw::install {

namespace {

constexpr std::chrono::milliseconds kWaitSlice{20};

// Runs nest only through the events handled during a wait, on the GUI thread.
bool runInProgress = false;

class RunInProgress {
public:
    RunInProgress() { runInProgress = true; }
    ~RunInProgress() { runInProgress = false; }
    RunInProgress(const RunInProgress&) = delete;
    RunInProgress& operator=(const RunInProgress&) = delete;
};

} // namespace

RunOutcome RunPackageAndWait(std::string_view key, InstallHost& host)
{
    if (runInProgress)
        return RunOutcome::Busy;
    const RunInProgress marker;

    const platform::Path command =
        platform::CurrentDirectory() / (std::string(key) + ".exe");
    const auto process = platform::StartPackage(command, host.OwnerWindow());
    if (!process) {
        host.ShowMessage(std::string(kStartFailedMessage));
        return RunOutcome::FailedToStart;
    }
    for (;;) {
        host.ProcessEvents();
        if (process->WaitForEnd(kWaitSlice))
            return RunOutcome::Ended;
        if (host.Terminated())
            return RunOutcome::Interrupted;
    }
}

bool PackageRunInProgress() noexcept
{
    return runInProgress;
}

} // namespace quorw::install
