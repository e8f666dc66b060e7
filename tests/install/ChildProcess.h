#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorw::install::test {

// A program the test starts in the current directory and may kill outright:
// SIGKILL on POSIX, TerminateProcess on Windows, as a power cut or the task
// manager would end it, with no chance to clean up.
class ChildProcess {
public:
    // Throws std::runtime_error when the program cannot be started.
    ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& arguments);
    ~ChildProcess(); // kills it when it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    void kill();
    // Its exit code once it has ended, nullopt when it still runs after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);

private:
    std::optional<int> exitCode_;
#ifdef _WIN32
    void* process_ = nullptr;
#else
    int pid_ = -1;
#endif
};

// Runs a program to its end and gives its exit code (-1 when it ran past `limit`
// and was killed).
int runToEnd(const std::filesystem::path& program, const std::vector<std::string>& arguments,
             std::chrono::milliseconds limit = std::chrono::seconds(60));

} // namespace quorw::install::test
