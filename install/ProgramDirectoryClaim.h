#pragma once

#include "install/InstallHost.h"
#include "install/InstallRecovery.h"
#include "install/platform/Platform.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::install {

inline constexpr std::string_view kLockFileName = "UpdateQUORw.lock";
// The process's exit code when it gives up the program directory.
inline constexpr int kAnotherUpdaterExitCode = 4;
inline constexpr int kProgramDirectoryUnusableExitCode = 1;

// The program directory, held by this process for as long as the claim lives:
// one updater per program directory, also across the machines that share it.
class ProgramDirectoryClaim {
public:
    // Takes the lock of the current directory; then removes stale temporary
    // files and completes an unfinished install (recoverUnfinishedInstall),
    // with its one message. When another updater holds the directory, the
    // user is told "UpdateQUORw ruleaza deja in acest folder!" and nothing is
    // changed; when the lock cannot be taken at all, the user is told why.
    static ProgramDirectoryClaim take(InstallHost& host);

    bool held() const noexcept { return lock_ != nullptr; }
    // What the process ends with when the claim is not held.
    int exitCode() const noexcept { return exitCode_; }
    const RecoveryResult& recovery() const noexcept { return recovery_; }
    // Stale temporary files that could not be removed, in the system's words.
    const std::vector<std::string>& notes() const noexcept { return notes_; }

private:
    std::unique_ptr<platform::FileLock> lock_;
    int exitCode_ = 0;
    RecoveryResult recovery_;
    std::vector<std::string> notes_;
};

} // namespace quorw::install
