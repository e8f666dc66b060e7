/*
 * Starts a package's program and waits for it while the window's events are handled. A flag set
 * and cleared by an RAII marker on every way out allows one run at a time.
 */
#include "install/PackageRun.h"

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

PackageRunResult runPackage(std::string_view key, InstallHost& host,
                            const std::function<void(const platform::Process&)>& started)
{
    // A call reached from ProcessMessages during another run's wait ends here, before a marker of
    // its own, so the outer run's flag stays set.
    if (runInProgress)
        return {RunOutcome::Busy, std::nullopt, "another package is still running"};
    const RunInProgress marker;

    const platform::Path command =
        platform::currentDirectory() / (std::string(key) + ".exe");
    std::string reason;
    const auto process = platform::startPackage(command, host.ownerWindow(), &reason);
    if (!process) {
        host.ShowMessage(std::string(kStartFailedMessage));
        return {RunOutcome::FailedToStart, std::nullopt, reason};
    }
    if (started)
        started(*process);
    host.stepDone(InstallStep::PackageStarted);
    // Events are handled before each wait of up to 20 ms, so the window keeps responding. A close
    // is checked only after a wait that did not see the end.
    for (;;) {
        host.ProcessMessages();
        if (process->waitForEnd(kWaitSlice)) {
            host.stepDone(InstallStep::PackageEnded);
            return {RunOutcome::Ended, process->exitCode(), {}};
        }
        // The handle is released on return, but the package goes on running.
        if (host.Terminated())
            return {RunOutcome::Interrupted, std::nullopt, "the updater was closed while the package ran"};
    }
}

RunOutcome RunPackageAndWait(std::string_view key, InstallHost& host)
{
    return runPackage(key, host).outcome;
}

bool packageRunInProgress() noexcept
{
    return runInProgress;
}

} // namespace quorw::install
