// The updater killed outright (SIGKILL, TerminateProcess) at each step of each
// install kind, then started again: the start-up completes what the journal
// says, so no module is half-written, the customer's report file is in the
// package folder, and nothing of ours is left behind.
#include "install/FolderSteps.h"
#include "install/InstallJournal.h"
#include "install/InstallMessages.h"
#include "install/InstalledVersions.h"
#include "install/ProgramDirectoryClaim.h"
#include "install/TemporaryNames.h"
#include "install/platform/Platform.h"
#include "tests/install/ChildProcess.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using namespace std::chrono_literals;
using Messages = std::vector<std::string>;

const std::string kReport(kCarriedReportFileName);
const std::string kCustomersReport = "customer's billing";

struct KillCase {
    const char* name;
    const char* key;
    // Where the runner is killed: "delivery" (half the package written), the
    // name of an install step, or "package" (while the package runs).
    const char* killAt;
    bool oldFolder;          // a package folder with the customer's report is there before
    bool packageMakesFolder; // the package, when it runs, makes a new package folder
    bool moduleIsNew;        // after the restart
    bool backupKept;         // rpt_quor's dated backup folder is still there
    // The one message of the restart; nullptr for none.
    std::string (*message)(std::string_view key, std::string_view backupFolder);
};

void PrintTo(const KillCase& c, std::ostream* out)
{
    *out << c.name;
}

std::string movedBack(std::string_view key, std::string_view)
{
    return recoveredFolderMovedBackMessage(key);
}
std::string carried(std::string_view key, std::string_view backup)
{
    return recoveredReportCarriedMessage(key, backup);
}
std::string completed(std::string_view key, std::string_view)
{
    return recoveredInstallCompletedMessage(key, true);
}
std::string removed(std::string_view key, std::string_view)
{
    return recoveredFolderRemovedMessage(key);
}
std::string nothingToMove(std::string_view key, std::string_view)
{
    return recoveredNothingToMoveMessage(key);
}

class KillAndRestart : public ::testing::TestWithParam<KillCase> {
protected:
    TempProgramDirectory programDirectory;
    TempFolder signals;
    const fs::path runner = helperProgram("InstallRunner");

    fs::path in(const std::string& name) const { return programDirectory.path() / name; }
    fs::path signal(const std::string& name) const { return signals.path() / name; }

    std::string packageFor(const std::string& key, bool makesFolder) const
    {
        std::string steps = "write " + signal("package-started").generic_string() + " x\n"
                          + "waitfor " + signal("package-go").generic_string() + "\n";
        if (makesFolder)
            steps += "write " + key + "/" + kReport + " package billing\n"
                   + "write " + key + "/Rv_New.rav new\n";
        steps += "write " + signal("package-ended").generic_string() + " x\n";
        std::string package = standInPackage(programDirectory.path(), steps);
        // Big enough that half of it is a write in the middle.
        package += "\n#" + std::string(256 * 1024, 'p') + "\n";
        return package;
    }

    // Starts the runner again as the updater starts; the messages it showed.
    Messages restart()
    {
        fs::remove(signal("messages.txt"));
        EXPECT_EQ(runToEnd(runner, {signals.path().string(), "start"}), 0);
        return readLines(signal("messages.txt"));
    }

    std::optional<platform::ProcessIdentity> recordedPackage() const
    {
        try {
            return InstallJournal(programDirectory.path()).read().process;
        } catch (const JournalUnreadable&) {
            return std::nullopt;
        }
    }

    // Lets the package go on to its end and waits until its process is gone.
    void letThePackageEnd()
    {
        const auto package = recordedPackage();
        writeFile(signal("package-go"), "x");
        ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("package-ended")); }));
        if (package) {
            ASSERT_TRUE(waitUntil([&] { return !platform::processIsRunning(*package); }));
        }
    }

    std::vector<std::string> temporaryFilesIn(const fs::path& folder) const
    {
        std::vector<std::string> found;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (isTemporaryName(entry.path().filename().string()))
                    found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_P(KillAndRestart, LeavesAWholeModuleTheReportAndNothingOfOurs)
{
    const KillCase& c = GetParam();
    const std::string key = c.key;
    const std::string oldModule = "MZ old " + key;
    writeFile(in(key + ".exe"), oldModule);
    if (c.oldFolder)
        makeFiles(in(key), {{kReport, kCustomersReport}, {"Rv_Old.rav", "old"}});
    const bool plain = key == "Ledger";
    const std::string package = plain ? std::string(1 << 20, 'L') : packageFor(key, c.packageMakesFolder);
    writeFile(signal("package.bin"), package);
    const bool killDuringRun = std::string(c.killAt) == "package";
    if (!killDuringRun)
        writeFile(signal("package-go"), "x");

    {
        ChildProcess updater(runner, {signals.path().string(), "install", key, signal("package.bin").string(),
                                      killDuringRun ? "none" : c.killAt});
        if (killDuringRun) {
            // Killed once the package runs and the journal knows its process.
            ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("package-started")) && recordedPackage(); }));
        } else {
            ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("stopped")); })) << "never reached " << c.killAt;
        }
        updater.kill();
    }
    if (killDuringRun)
        letThePackageEnd();

    const Messages messages = restart();

    const std::vector<std::string> backups = programDirectory.backupFolders(key);
    const std::string backup = backups.empty() ? "" : backups.front();
    EXPECT_EQ(messages, c.message ? Messages{c.message(key, backup)} : Messages{});
    EXPECT_EQ(readFile(in(key + ".exe")), c.moduleIsNew ? package : oldModule);
    EXPECT_FALSE(fs::exists(in(std::string(kJournalFileName))));
    EXPECT_EQ(temporaryFilesIn(programDirectory.path()), std::vector<std::string>{});
    EXPECT_EQ(temporaryFilesIn(in(key)), std::vector<std::string>{});
    if (key == "rpt_quor" && c.oldFolder) {
        EXPECT_EQ(readFile(in(key) / kReport), kCustomersReport);
    }
    EXPECT_EQ(backups.size(), c.backupKept ? 1u : 0u);
    if (c.backupKept && !backups.empty()) {
        EXPECT_EQ(readFile(in(backup) / kReport), kCustomersReport);
    }
    // A start with nothing left to do says nothing.
    EXPECT_EQ(restart(), Messages{});
}

INSTANTIATE_TEST_SUITE_P(
    EachStepOfEachKind, KillAndRestart,
    ::testing::Values(
        KillCase{"PlainWrite", "Ledger", "delivery", false, false, false, false, nullptr},
        KillCase{"SelfExtractingWrite", "dll_quor", "delivery", false, false, false, false, nullptr},
        KillCase{"SelfExtractingRun", "dll_quor", "package", false, false, true, false, nothingToMove},
        KillCase{"FolderRemoved", "rpt_pay", "FolderRemoved", true, false, true, false, removed},
        KillCase{"FolderRemovalRun", "pay_fil", "package", true, true, true, false, nothingToMove},
        KillCase{"ReportWrite", "rpt_quor", "delivery", true, false, false, false, nullptr},
        KillCase{"ReportSetAside", "rpt_quor", "FolderSetAside", true, false, true, false, movedBack},
        KillCase{"ReportRunPackageMadeFolder", "rpt_quor", "package", true, true, true, true, carried},
        KillCase{"ReportRunPackageMadeNoFolder", "rpt_quor", "package", true, false, true, false, movedBack},
        KillCase{"ReportFirstInstallRun", "rpt_quor", "package", false, true, true, false, nothingToMove},
        KillCase{"ReportCopyBack", "rpt_quor", "ReportCopyWritten", true, true, true, false, completed}),
    [](const auto& info) { return std::string(info.param.name); });

class Restarts : public KillAndRestart {};

// The package outlives the killed updater: nothing is moved under it while it
// runs, and the start after its end completes the install.
TEST_F(Restarts, WaitForAPackageThatStillRuns)
{
    makeFiles(in("rpt_quor"), {{kReport, kCustomersReport}});
    writeFile(signal("package.bin"), packageFor("rpt_quor", true));
    {
        ChildProcess updater(runner, {signals.path().string(), "install", "rpt_quor",
                                      signal("package.bin").string(), "none"});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("package-started")) && recordedPackage(); }));
        updater.kill();
    }

    EXPECT_EQ(restart(), Messages{recoveryDeferredMessage("rpt_quor")});
    EXPECT_TRUE(fs::exists(in(std::string(kJournalFileName))));
    ASSERT_EQ(programDirectory.backupFolders("rpt_quor").size(), 1u);
    const std::string backup = programDirectory.backupFolders("rpt_quor").front();
    EXPECT_EQ(readFile(in(backup) / kReport), kCustomersReport);

    letThePackageEnd();
    EXPECT_EQ(restart(), Messages{recoveredReportCarriedMessage("rpt_quor", backup)});
    EXPECT_FALSE(fs::exists(in(std::string(kJournalFileName))));
    EXPECT_EQ(readFile(in("rpt_quor") / kReport), kCustomersReport);
    EXPECT_EQ(readFile(in("rpt_quor") / "Rv_New.rav"), "new");
}

// The copy-back was the last step: the install counts as done once the
// restart has finished it.
TEST_F(Restarts, RecordTheInstallThatTheyComplete)
{
    makeFiles(in("rpt_quor"), {{kReport, kCustomersReport}});
    writeFile(signal("package.bin"), packageFor("rpt_quor", true));
    writeFile(signal("package-go"), "x");
    {
        ChildProcess updater(runner, {signals.path().string(), "install", "rpt_quor",
                                      signal("package.bin").string(), "ReportCopyWritten"});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("stopped")); }));
        updater.kill();
    }
    EXPECT_EQ(InstalledVersions::load(programDirectory.path()).find("rpt_quor"), nullptr);

    restart();

    const InstalledVersions versions = InstalledVersions::load(programDirectory.path());
    const InstalledVersion* installed = versions.find("rpt_quor");
    ASSERT_NE(installed, nullptr);
    EXPECT_EQ(installed->version.time, kTestVersionTime);
}

// One updater per program directory: a second one changes nothing, not even
// the temporary files the first may still be writing.
TEST_F(Restarts, AreRefusedWhileAnotherUpdaterHoldsTheDirectory)
{
    const std::string ours = ".Ledger.exe.~UpdateQUORw-0000000100000002.tmp";
    {
        ChildProcess first(runner, {signals.path().string(), "hold"});
        ASSERT_TRUE(waitUntil([&] { return fs::exists(signal("holding")); }));
        writeFile(in(ours), "half a package");
        const std::set<std::string> before = programDirectory.entries();

        EXPECT_EQ(runToEnd(runner, {signals.path().string(), "start"}), kAnotherUpdaterExitCode);

        EXPECT_EQ(readLines(signal("messages.txt")), Messages{std::string(kAlreadyRunningMessage)});
        EXPECT_EQ(programDirectory.entries(), before);
        first.kill(); // a killed updater lets the directory go
    }
    EXPECT_EQ(restart(), Messages{});
    EXPECT_FALSE(fs::exists(in(ours)));
}

} // namespace
} // namespace quorw::install
