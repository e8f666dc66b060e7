#pragma once

// What the package-run cases (PackageRunTest.cpp) need of the platform they
// run on; PosixPackageRunTest.cpp and windows/InstallWin32Test.cpp give it.

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace quorw::install::test {

// Files that no shell can start, each with what it is.
std::vector<std::pair<std::string, std::string>> filesThatAreNoProgram();

// The processor time this process has used so far.
std::chrono::milliseconds cpuTimeOfThisProcess();

// While it lives, answers the boxes the shell shows of its own for a package
// that cannot start (Windows; POSIX shows none), as the user would.
class ShellBoxes {
public:
    ShellBoxes();
    ~ShellBoxes();
    ShellBoxes(const ShellBoxes&) = delete;
    ShellBoxes& operator=(const ShellBoxes&) = delete;

    // One box for each of `failedStarts`, as far as the platform shows them.
    void expect(int failedStarts) const;

private:
    struct Answerer;
    std::unique_ptr<Answerer> answerer_;
};

} // namespace quorw::install::test
