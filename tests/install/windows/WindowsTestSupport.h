#pragma once

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace quorw::install::test::windows {

namespace fs = std::filesystem;

// Another process that holds `file` open with no sharing while it lives.
class FileHeldByAnotherProcess {
public:
    explicit FileHeldByAnotherProcess(const fs::path& file);
    FileHeldByAnotherProcess(const FileHeldByAnotherProcess&) = delete;
    FileHeldByAnotherProcess& operator=(const FileHeldByAnotherProcess&) = delete;
    ~FileHeldByAnotherProcess();

    bool holding() const { return holding_; }

private:
    void* ready_ = nullptr;
    void* release_ = nullptr;
    void* process_ = nullptr;
    bool holding_ = false;
};

// Answers the shell's own error boxes (a file that is not a program, a file
// that cannot be deleted) while it lives, as the user would, so a test that
// provokes one does not hang where a desktop is at hand; and counts them, so
// the test can say how many the user would have seen.
class ShellDialogCloser {
public:
    ShellDialogCloser();
    ShellDialogCloser(const ShellDialogCloser&) = delete;
    ShellDialogCloser& operator=(const ShellDialogCloser&) = delete;
    ~ShellDialogCloser();

    // The boxes answered so far, each counted once.
    int answered() const;

    void answer(void* dialog);

private:
    mutable std::mutex mutex_;
    std::set<void*> answered_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Asserts that the shell showed one box of its own for each of `failedCalls`
// (it is not told to keep quiet), waiting a little for them. Wine's shell
// shows its boxes only while wine's desktop happens to run, so under wine the
// count is at most that.
void expectShellBoxes(const ShellDialogCloser& closer, int failedCalls);

bool runningUnderWine();

// Records the owner window that each shell start of a package is handed,
// then lets the real shell call run.
class ShellStartRecorder {
public:
    ShellStartRecorder();
    ShellStartRecorder(const ShellStartRecorder&) = delete;
    ShellStartRecorder& operator=(const ShellStartRecorder&) = delete;
    ~ShellStartRecorder();

    std::vector<void*> owners() const;
};

} // namespace quorw::install::test::windows
