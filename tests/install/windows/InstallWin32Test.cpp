// The install core on its Windows backend: what the shared package-run cases
// (../PackageRunTest.cpp) need of it, and what only Windows shows: modules
// held by other processes, hidden modules.

#include "install/InstallPackage.h"
#include "install/PackageFileReplacement.h"
#include "install/PackageRun.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/install/PackageRunPlatform.h"
#include "tests/install/windows/WindowsTestSupport.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorw::install::test {

// A single case whose second member is plain text, which Windows cannot start as a program.
std::vector<std::pair<std::string, std::string>> filesThatAreNoProgram()
{
    return {{"text", "not a program"}};
}

std::chrono::milliseconds cpuTimeOfThisProcess()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    // FILETIME counts 100-nanosecond ticks split into two 32-bit halves. Joining the halves and
    // dividing by 10000 gives milliseconds, so a kernel-plus-user total of 25,000,000 ticks comes
    // out as 2500 ms.
    const auto ticks = [](FILETIME t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
}

// Keeps the dialog closer out of ShellBoxes' declaration. Constructing ShellBoxes starts the
// closer's answering thread at once, and destroying it stops that thread.
struct ShellBoxes::Answerer {
    windows::ShellDialogCloser closer;
};
ShellBoxes::ShellBoxes() : answerer_(std::make_unique<Answerer>()) {}
ShellBoxes::~ShellBoxes() = default;
// Waits up to two seconds for the closer to have answered failedStarts boxes, then checks the
// count; under wine it only checks that the count is at most that.
void ShellBoxes::expect(int failedStarts) const { windows::expectShellBoxes(answerer_->closer, failedStarts); }

} // namespace quorw::install::test

namespace quorw::install::test::windows {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

// Each test gets a fresh program directory and a fake host. testPackage holds the helper program's
// bytes, so a test can write it out under any package name.
class Win32Install : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    const std::string testPackage = readFile(helperProgram("TestPackage"));

    fs::path in(const std::string& name) const { return programDirectory.path() / name; }

    // What the stand-in package does when it runs (see TestPackage.cpp).
    void packageWill(const std::string& steps) { writeFile(in("test-package.txt"), steps); }
    void writePackage(const std::string& key) { writeFile(in(key + ".exe"), testPackage); }
};

// --- a module held by a running program -----------------------------------------

TEST_F(Win32Install, ModuleInUseShowsTheInUseMessageAndLosesNothing)
{
    struct Case {
        const char* name;
        std::string oldModule;
        // Puts a hold on Ledger.exe and returns an owner that releases the hold when reset, or
        // null when the hold could not be set up.
        std::function<std::shared_ptr<void>()> holdLedger;
    };
    const std::vector<Case> cases = {
        {"open without sharing by another process", "old module",
         [this]() -> std::shared_ptr<void> {
             writeFile(in("Ledger.exe"), "old module");
             auto holder = std::make_shared<FileHeldByAnotherProcess>(in("Ledger.exe"));
             // Null when the holder process ended before signalling, for example because it could
             // not open the file.
             return holder->holding() ? holder : nullptr;
         }},
        {"the running program itself", testPackage,
         [this]() -> std::shared_ptr<void> {
             writePackage("Ledger");
             packageWill("sleep 2000\n");
             std::shared_ptr<platform::Process> running = platform::startPackage(in("Ledger.exe"));
             if (!running)
                 return nullptr;
             // The package writes test-package-ran.txt as its first act. Waiting for that file, at
             // most 100 passes of 50 ms (five seconds), makes sure the program is loaded before
             // the install tries to replace it.
             for (int pass = 0; pass < 100 && !fs::exists(in("test-package-ran.txt")); ++pass)
                 Sleep(50);
             // If the package has already ended, nothing holds the file and the case would test
             // nothing.
             if (running->waitForEnd(0ms))
                 return nullptr;
             // A non-owning pointer whose deleter blocks until the package ends its two-second
             // sleep, so the reset in the loop below returns only once the file is free.
             return std::shared_ptr<void>(running.get(), [running](void*) {
                 while (!running->waitForEnd(100ms)) {
                 }
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host for each case, so messages from the previous case are not counted.
        host = FakeInstallHost{};
        auto held = c.holdLedger();
        ASSERT_NE(held, nullptr);
        // A snapshot that shows the failed install neither adds nor removes an entry.
        const std::set<std::string> entriesBefore = programDirectory.entries();

        install("Ledger", RunMode::SingleRow, bytesOf("new module"), host);

        EXPECT_EQ(host.messages, Messages{std::string(kInUseMessage)});
        EXPECT_EQ(programDirectory.entries(), entriesBefore) << "no temporary file is left";
        held.reset(); // only now can the old file be read
        EXPECT_EQ(readFile(in("Ledger.exe")), c.oldModule);
    }
}

TEST_F(Win32Install, HiddenModuleIsReplacedByAPlainFile)
{
    writeFile(in("Ledger.exe"), "old module");
    // Hidden plus archive, so the check below shows that the hidden bit is not carried over to the
    // new file.
    SetFileAttributesW(in("Ledger.exe").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

    ReplacePackageFile("\\Ledger.exe", bytesOf("new module"), host);

    EXPECT_EQ(readFile(in("Ledger.exe")), "new module");
    EXPECT_EQ(GetFileAttributesW(in("Ledger.exe").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    // Only the module remains; the temporary file used to write it is gone.
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

} // namespace
} // namespace quorw::install::test::windows
