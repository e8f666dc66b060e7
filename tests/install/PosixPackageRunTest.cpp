// The package run on POSIX: what the shared cases (PackageRunTest.cpp) need
// of it, and what only POSIX shows: a package the wait let go is still reaped.

#include "install/PackageRun.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/install/PackageRunPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <sys/resource.h>

namespace quorw::install::test {

std::vector<std::pair<std::string, std::string>> filesThatAreNoProgram()
{
    return {
        {"text without an interpreter line", "this is no program\n"},
        {"empty file", ""},
        {"missing interpreter", "#!/no/such/interpreter\n"},
    };
}

std::chrono::milliseconds cpuTimeOfThisProcess()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto milliseconds = [](const timeval& t) { return t.tv_sec * 1000 + t.tv_usec / 1000; };
    return std::chrono::milliseconds(milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime));
}

// The shell of POSIX shows no boxes of its own.
struct ShellBoxes::Answerer {};
ShellBoxes::ShellBoxes() = default;
ShellBoxes::~ShellBoxes() = default;
void ShellBoxes::expect(int /*failedStarts*/) const {}

namespace {

using namespace std::chrono_literals;

// Closing the window ends the wait soon, and the package, still running, is
// reaped when it ends: no zombie stays behind.
TEST(PosixPackageRun, PackageTheWaitLetGoIsReapedWhenItEnds)
{
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    const auto in = [&](const std::string& name) { return programDirectory.path() / name; };
    writeFile(in("dll_quor.exe"), "#!/bin/sh\necho $$ > pid.txt; sleep 1; echo done > done.txt\n");
    host.terminateAfterEvents = 3;
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Interrupted);

    EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms);
    EXPECT_FALSE(fs::exists(in("done.txt")));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(in("done.txt")); }));
    ASSERT_TRUE(waitUntil([&] { return fs::exists(in("pid.txt")) && !readFile(in("pid.txt")).empty(); }));
    const std::string pid = readFile(in("pid.txt")).substr(0, readFile(in("pid.txt")).find('\n'));
    EXPECT_TRUE(waitUntil([&] { return !fs::exists("/proc/" + pid); })) << "pid " << pid;
}

} // namespace
} // namespace quorw::install::test
