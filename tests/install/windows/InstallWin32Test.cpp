// The install core on its Windows backend: packages started through the
// shell, files held by other processes, and whole installs of the
// self-extracting packages, with a small Windows program standing in for them.

#include "install/FolderSteps.h"
#include "install/InstallPackage.h"
#include "install/PackageFileReplacement.h"
#include "install/PackageRun.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"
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

namespace quorw::install::test::windows {
namespace {

using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

std::chrono::milliseconds cpuTimeOfThisProcess()
{
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto ticks = [](FILETIME t) { return (ULONGLONG(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    return std::chrono::milliseconds((ticks(kernel) + ticks(user)) / 10000);
}

class Win32Install : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    const std::string testPackage = readFile(helperProgram(L"TestPackage.exe"));

    fs::path in(const std::string& name) const { return programDirectory.path() / name; }

    // What the stand-in package does when it runs (see TestPackage.cpp).
    void packageWill(const std::string& steps) { writeFile(in("test-package.txt"), steps); }
    void writePackage(const std::string& key) { writeFile(in(key + ".exe"), testPackage); }
    std::string howThePackageRan() const { return readFile(in("test-package-ran.txt")); }
    std::string ranInProgramDirectoryWithNoArguments() const
    {
        return programDirectory.path().string() + "\n1\n";
    }
};

// --- the package run ----------------------------------------------------------

// 259 is what a running process reports as its exit code: the end of the
// process, not its exit code, must end the wait.
TEST_F(Win32Install, RunEndsWhenThePackageEndsWhateverItsExitCode)
{
    for (const unsigned code : {0u, 3u, 259u}) {
        SCOPED_TRACE(code);
        host = FakeInstallHost{};
        writePackage("dll_quor");
        packageWill("exit " + std::to_string(code) + "\n");

        EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

        EXPECT_EQ(howThePackageRan(), ranInProgramDirectoryWithNoArguments());
        EXPECT_GE(host.processMessagesCalls, 1);
        EXPECT_EQ(host.messages, Messages{});
    }
}

TEST_F(Win32Install, RunWaitsForARunningPackageServingEventsWithoutSpinning)
{
    writePackage("dll_quor");
    packageWill("sleep 1500\nexit 0\n");

    const auto cpuBefore = cpuTimeOfThisProcess();
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);
    const auto waited = std::chrono::steady_clock::now() - started;

    EXPECT_GE(waited, 1400ms);
    EXPECT_GE(host.processMessagesCalls, 10) << "the window is served all through the wait";
    EXPECT_LT(cpuTimeOfThisProcess() - cpuBefore, 500ms) << "the wait must block, not poll";
}

TEST_F(Win32Install, RunOfAFileThatIsNotAProgramSaysErrorOnce)
{
    writeFile(in("rpt_pay.exe"), "not a program");

    ShellDialogCloser closer;
    EXPECT_EQ(RunPackageAndWait("rpt_pay", host), RunOutcome::FailedToStart);
    EXPECT_EQ(host.messages, Messages{std::string(kStartFailedMessage)});
    expectShellBoxes(closer, 1);
}

TEST_F(Win32Install, ClosingTheWindowEndsTheWaitWhileThePackageRunsOn)
{
    writePackage("dll_quor");
    packageWill("sleep 2000\nwrite done.txt finished\n");
    host.terminateAfterEvents = 3;

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Interrupted);
    EXPECT_FALSE(fs::exists(in("done.txt")));

    // The package goes on by itself; the test waits for it before cleaning up.
    const auto finished = [&] {
        std::error_code error;
        return fs::file_size(in("done.txt"), error) == std::string_view("finished").size();
    };
    for (int pass = 0; pass < 300 && !finished(); ++pass)
        Sleep(100);
    EXPECT_EQ(readFile(in("done.txt")), "finished");
}

// --- a module held by a running program -----------------------------------------

TEST_F(Win32Install, ModuleInUseShowsTheInUseMessageAndLosesNothing)
{
    struct Case {
        const char* name;
        std::string oldModule;
        std::function<std::shared_ptr<void>()> holdLedger;
    };
    const std::vector<Case> cases = {
        {"open without sharing by another process", "old module",
         [this]() -> std::shared_ptr<void> {
             writeFile(in("Ledger.exe"), "old module");
             auto holder = std::make_shared<FileHeldByAnotherProcess>(in("Ledger.exe"));
             return holder->holding() ? holder : nullptr;
         }},
        {"the running program itself", testPackage,
         [this]() -> std::shared_ptr<void> {
             writePackage("Ledger");
             packageWill("sleep 2000\n");
             std::shared_ptr<platform::Process> running = platform::startPackage(in("Ledger.exe"));
             if (!running)
                 return nullptr;
             for (int pass = 0; pass < 100 && !fs::exists(in("test-package-ran.txt")); ++pass)
                 Sleep(50);
             if (running->waitForEnd(0ms))
                 return nullptr;
             return std::shared_ptr<void>(running.get(), [running](void*) {
                 while (!running->waitForEnd(100ms)) {
                 }
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host = FakeInstallHost{};
        auto held = c.holdLedger();
        ASSERT_NE(held, nullptr);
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
    SetFileAttributesW(in("Ledger.exe").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);

    ReplacePackageFile("\\Ledger.exe", bytesOf("new module"), host);

    EXPECT_EQ(readFile(in("Ledger.exe")), "new module");
    EXPECT_EQ(GetFileAttributesW(in("Ledger.exe").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

// --- whole installs of the self-extracting packages --------------------------------

TEST_F(Win32Install, ReportPackageKeepsTheCustomersReportAcrossTheUpdate)
{
    writeFile(in("rpt_quor/Rv_Customer_Billing.rav"), "the customer's own report");
    writeFile(in("rpt_quor/Old_Only.rav"), "gone after the update");
    packageWill("write rpt_quor\\Rv_Customer_Billing.rav the package's report\n"
                "write rpt_quor\\Rv_Ledger.rav new ledger report\n");

    install("rpt_quor", RunMode::SingleRow, bytesOf(testPackage), host);

    EXPECT_EQ(host.messages, Messages{std::string(kCompletionMessage)});
    EXPECT_EQ(howThePackageRan(), ranInProgramDirectoryWithNoArguments());
    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{"Rv_Customer_Billing.rav", "the customer's own report"},
                                              {"Rv_Ledger.rav", "new ledger report"}}));
    EXPECT_EQ(programDirectory.entries(),
              (std::set<std::string>{"rpt_quor", "rpt_quor.exe", "test-package-ran.txt", "test-package.txt"}))
        << "the backup folder is gone";
}

TEST_F(Win32Install, ReportPackageThatCannotStartGetsItsOldFolderBack)
{
    writeFile(in("rpt_quor/Rv_Customer_Billing.rav"), "the customer's own report");

    ShellDialogCloser closer;
    install("rpt_quor", RunMode::SingleRow, bytesOf("not a program"), host);
    expectShellBoxes(closer, 1);

    EXPECT_EQ(host.messages, (Messages{std::string(kStartFailedMessage), std::string(kCompletionMessage)}));
    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{"Rv_Customer_Billing.rav", "the customer's own report"}}));
    EXPECT_EQ(programDirectory.entries(), (std::set<std::string>{"rpt_quor", "rpt_quor.exe"}));
}

TEST_F(Win32Install, FolderRemovalPackagesStartFromAnEmptyFolder)
{
    for (const std::string key : {"rpt_pay", "pay_fil"}) {
        SCOPED_TRACE(key);
        host = FakeInstallHost{};
        writeFile(in(key + "/old.rav"), "old");
        writeFile(in(key + "/deep/er/old.rav"), "old");
        packageWill("write " + key + "\\new.rav new\n");

        install(key, RunMode::SelectAll, bytesOf(testPackage), host);

        EXPECT_EQ(host.messages, Messages{});
        EXPECT_EQ(filesIn(in(key)), (Files{{"new.rav", "new"}}));
    }
}

TEST_F(Win32Install, FolderRemovalOfAMissingFolderLetsThePackageRun)
{
    packageWill("write pay_fil\\new.rav new\n");

    EXPECT_FALSE(DeleteFolderTree(in("pay_fil"), host));
    install("pay_fil", RunMode::SingleRow, bytesOf(testPackage), host);

    EXPECT_EQ(host.messages, Messages{std::string(kCompletionMessage)});
    EXPECT_EQ(filesIn(in("pay_fil")), (Files{{"new.rav", "new"}}));
}

} // namespace
} // namespace quorw::install::test::windows
