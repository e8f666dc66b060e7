// The package run and whole installs of the self-extracting packages, the
// same cases on POSIX and on Windows, with the stand-in package of each
// (PackageRunPlatform.h says what differs).

#include "install/PackageRun.h"
#include "install/FolderSteps.h"
#include "install/InstallPackage.h"
#include "tests/install/InstallTestSupport.h"
#include "tests/install/PackageRunPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorw::install::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Messages = std::vector<std::string>;

const std::string kCompletion(kCompletionMessage);
const std::string kStartFailed(kStartFailedMessage);
const std::string kInUse(kInUseMessage);
const std::string kReport(kCarriedReportFileName);

class PackageRun : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;

    fs::path in(const std::string& name) const { return programDirectory.path() / name; }
    // The stand-in doing `steps`, written as replacePackageFile writes a package.
    void writePackage(const std::string& key, const std::string& steps)
    {
        writeFile(in(key + ".exe"), standIn(key, steps));
    }
    std::string standIn(const std::string& key, const std::string& steps) const
    {
        return standInPackage(programDirectory.path(), steps, key);
    }
    // The program directory's names but what the stand-in leaves of its own.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        for (const std::string& name : programDirectory.entries())
            if (!isStandInRecord(name))
                names.insert(name);
        return names;
    }
};

// The end is the process ending, whatever its exit code: 259 included, which
// is what Windows reports for a process still running (POSIX keeps 3 of it).
TEST_F(PackageRun, EndsWhenThePackageEndsWhateverItsExitCode)
{
    for (const int code : {0, 1, 3, 255, 259}) {
        SCOPED_TRACE(code);
        host = FakeInstallHost{};
        writePackage("dll_quor", "record ran.txt\nexit " + std::to_string(code) + "\n");

        EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

        // Started in the program directory, with no arguments.
        EXPECT_EQ(readFile(in("ran.txt")), programDirectory.path().string() + "\n0\n");
        EXPECT_GE(host.processMessagesCalls, 1);
        EXPECT_EQ(host.messages, Messages{});
    }
}

// The wait blocks on the process between event passes instead of spinning.
TEST_F(PackageRun, WaitHandlesEventsWithoutSpinningACore)
{
    writePackage("dll_quor", "sleep 1500\n");
    const auto cpuBefore = cpuTimeOfThisProcess();
    const auto start = Clock::now();

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

    const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(wall, 1400ms);
    EXPECT_LT(cpuTimeOfThisProcess() - cpuBefore, wall / 4) << "the wait must block, not poll";
    EXPECT_GE(host.processMessagesCalls, 10) << "the window is served all through the wait";
    EXPECT_LE(host.processMessagesCalls, 750);
}

TEST_F(PackageRun, PackageThatCannotStartShowsErrorOnce)
{
    for (const auto& [what, content] : filesThatAreNoProgram()) {
        SCOPED_TRACE(what);
        host = FakeInstallHost{};
        writeFile(in("dll_quor.exe"), content);

        const ShellBoxes boxes;
        EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::FailedToStart);
        boxes.expect(1);

        EXPECT_EQ(host.messages, Messages{kStartFailed});
        EXPECT_EQ(host.processMessagesCalls, 0);
    }
    SCOPED_TRACE("no file at all");
    host = FakeInstallHost{};
    const ShellBoxes boxes;
    EXPECT_EQ(RunPackageAndWait("rpt_pay", host), RunOutcome::FailedToStart);
    EXPECT_EQ(host.messages, Messages{kStartFailed});
    EXPECT_EQ(host.processMessagesCalls, 0);
}

// Closing the window ends the wait, not the package.
TEST_F(PackageRun, CloseRequestEndsTheWaitWhileThePackageRunsOn)
{
    writePackage("dll_quor", "sleep 2000\nwrite done.txt finished\n");
    host.terminateAfterEvents = 3;

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Interrupted);

    EXPECT_EQ(host.processMessagesCalls, 3);
    EXPECT_FALSE(fs::exists(in("done.txt")));
    // The package goes on by itself; the test waits for it before cleaning up.
    EXPECT_TRUE(waitUntil([&] {
        std::error_code error;
        return fs::file_size(in("done.txt"), error) == std::string_view("finished").size();
    }));
    EXPECT_EQ(readFile(in("done.txt")), "finished");
}

TEST_F(PackageRun, SecondRunDuringAWaitStartsNothing)
{
    writePackage("dll_quor", "sleep 300\n");
    writePackage("rpt_pay", "write rpt_pay-ran.txt ran\n");
    std::vector<RunOutcome> nested;
    host.onProcessMessages = [&] {
        if (nested.empty())
            nested.push_back(RunPackageAndWait("rpt_pay", host));
    };

    EXPECT_EQ(RunPackageAndWait("dll_quor", host), RunOutcome::Ended);

    EXPECT_EQ(nested, std::vector<RunOutcome>{RunOutcome::Busy});
    EXPECT_FALSE(fs::exists(in("rpt_pay-ran.txt")));
    EXPECT_EQ(host.messages, Messages{});
    // Once the wait is over, the next run goes ahead.
    EXPECT_EQ(RunPackageAndWait("rpt_pay", host), RunOutcome::Ended);
    EXPECT_TRUE(fs::exists(in("rpt_pay-ran.txt")));
}

// --- whole installs of the self-extracting packages ------------------------

class SelfExtractingInstall : public PackageRun {};

TEST_F(SelfExtractingInstall, CompletionMessageComesOnlyAfterThePackageEnded)
{
    bool packageHadEnded = false;
    host.onShowMessage = [&](const std::string&) { packageHadEnded = fs::exists(in("done.txt")); };

    install("dll_quor", RunMode::SingleRow, bytesOf(standIn("dll_quor", "sleep 300\nwrite done.txt done\n")),
            host);

    EXPECT_EQ(host.messages, Messages{kCompletion});
    EXPECT_TRUE(packageHadEnded);
}

// A Download pressed during a package's wait must not overwrite that package
// or move its folders; it is refused like any install that cannot go ahead.
// Plain modules are not held back.
TEST_F(SelfExtractingInstall, InstallFromTheEventsOfAWaitIsRefused)
{
    writeFile(in("rpt_quor") / kReport, "customer's billing");
    const std::string package =
        standIn("rpt_quor", "sleep 300\nwrite rpt_quor/" + kReport + " package billing\n");
    bool nestedDone = false;
    // Events are handled while the package file is written too; the case is
    // the wait for the package.
    host.onProcessMessages = [&] {
        if (nestedDone || !packageRunInProgress())
            return;
        nestedDone = true;
        install("rpt_quor", RunMode::SingleRow, bytesOf("MZ nested"), host);
        install("Ledger", RunMode::SelectAll, bytesOf("MZ new"), host);
    };

    install("rpt_quor", RunMode::SingleRow, bytesOf(package), host);

    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(host.messages, (Messages{kInUse, kCompletion}));
    EXPECT_EQ(readFile(in("rpt_quor.exe")), package);
    EXPECT_EQ(readFile(in("Ledger.exe")), "MZ new");
    EXPECT_EQ(readFile(in("rpt_quor") / kReport), "customer's billing");
    EXPECT_EQ(entries(), (std::set<std::string>{"Ledger.exe", "rpt_quor", "rpt_quor.exe"}));
}

// One install of a self-extracting package from the program directory as it
// was before to the folder and messages after it.
struct SelfExtractingCase {
    const char* name;
    const char* key;
    RunMode mode;
    Files folderBefore; // the package folder; none when empty
    const char* steps;  // what the package does; nullptr: the file is no program
    Messages messages;  // what the user is told, in order
    Files folderAfter;  // the package folder; none when empty
};

void PrintTo(const SelfExtractingCase& c, std::ostream* out) { *out << c.name; }

class SelfExtractingCases : public PackageRun, public ::testing::WithParamInterface<SelfExtractingCase> {};

TEST_P(SelfExtractingCases, LeaveThePackageFolderAndTellTheUser)
{
    const SelfExtractingCase& c = GetParam();
    const std::string key = c.key;
    if (!c.folderBefore.empty())
        makeFiles(in(key), c.folderBefore);
    else // nothing to remove, quietly
        EXPECT_FALSE(DeleteFolderTree(in(key), host));

    if (c.steps) {
        install(key, c.mode, bytesOf(standIn(key, c.steps)), host);
    } else {
        const ShellBoxes boxes;
        install(key, c.mode, bytesOf(filesThatAreNoProgram().front().second), host);
        boxes.expect(1);
    }

    EXPECT_EQ(host.messages, c.messages);
    if (c.folderAfter.empty())
        EXPECT_FALSE(fs::exists(in(key)));
    else
        EXPECT_EQ(filesIn(in(key)), c.folderAfter);
    // No backup folder or temporary file is left behind.
    std::set<std::string> expected{key + ".exe"};
    if (!c.folderAfter.empty())
        expected.insert(key);
    EXPECT_EQ(entries(), expected);
}

const Files kCustomersFolder{{"Rv_Customer_Billing.rav", "customer's billing"}, {"Rv_Old.rav", "old"}};
const Files kOldFolder{{"Rv_Old.rav", "old"}, {"sub/deeper.rav", "old"}};

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    EachKind, SelfExtractingCases,
    ::testing::Values(
        // The customer's report survives the package's own copy; the rest is the package's.
        SelfExtractingCase{"ReportFileIsCarriedOverTheRun", "rpt_quor", RunMode::SingleRow, kCustomersFolder,
                           "write rpt_quor/Rv_Customer_Billing.rav package billing\nwrite rpt_quor/Rv_New.rav new\n",
                           {kCompletion},
                           {{"Rv_Customer_Billing.rav", "customer's billing"}, {"Rv_New.rav", "new"}}},
        SelfExtractingCase{"ReportFolderComesBackWhenThePackageCannotStart", "rpt_quor", RunMode::SingleRow,
                           kCustomersFolder, nullptr, {kStartFailed, kCompletion}, kCustomersFolder},
        // Had the old folder been there when the package ran, its files would be left.
        SelfExtractingCase{"FolderIsRemovedBeforeThePackageRuns_rpt_pay", "rpt_pay", RunMode::SelectAll, kOldFolder,
                           "write rpt_pay/Rv_New.rav new\n", {}, {{"Rv_New.rav", "new"}}},
        SelfExtractingCase{"FolderIsRemovedBeforeThePackageRuns_pay_fil", "pay_fil", RunMode::SelectAll, kOldFolder,
                           "write pay_fil/Rv_New.rav new\n", {}, {{"Rv_New.rav", "new"}}},
        SelfExtractingCase{"FolderRemovalOfAMissingFolderLetsThePackageRun", "pay_fil", RunMode::SingleRow, {},
                           "write pay_fil/new.rav new\n", {kCompletion}, {{"new.rav", "new"}}},
        SelfExtractingCase{"PackageThatCannotStartStillEndsWithTheCompletionMessage", "dll_quor",
                           RunMode::SingleRow, {}, nullptr, {kStartFailed, kCompletion}, {}},
        SelfExtractingCase{"PackageThatCannotStartInASelectAllRunSaysErrorOnly", "dll_quor", RunMode::SelectAll,
                           {}, nullptr, {kStartFailed}, {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace quorw::install::test
