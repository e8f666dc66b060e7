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

std::string MovedBack(std::string_view key, std::string_view)
{
    return RecoveredFolderMovedBackMessage(key);
}
std::string Carried(std::string_view key, std::string_view backup)
{
    return RecoveredReportCarriedMessage(key, backup);
}
std::string Completed(std::string_view key, std::string_view)
{
    return RecoveredInstallCompletedMessage(key, true);
}
std::string Removed(std::string_view key, std::string_view)
{
    return RecoveredFolderRemovedMessage(key);
}
std::string NothingToMove(std::string_view key, std::string_view)
{
    return RecoveredNothingToMoveMessage(key);
}

class KillAndRestart : public ::testing::TestWithParam<KillCase> {
protected:
    TempProgramDirectory programDirectory;
    TempFolder signals;
    const fs::path runner = HelperProgram("InstallRunner");

    fs::path In(const std::string& name) const { return programDirectory.path() / name; }
    fs::path Signal(const std::string& name) const { return signals.path() / name; }

    std::string Package(const std::string& key, bool makesFolder) const
    {
        std::string steps = "write " + Signal("package-started").generic_string() + " x\n"
                          + "waitfor " + Signal("package-go").generic_string() + "\n";
        if (makesFolder)
            steps += "write " + key + "/" + kReport + " package billing\n"
                   + "write " + key + "/Rv_New.rav new\n";
        steps += "write " + Signal("package-ended").generic_string() + " x\n";
        std::string package = StandInPackage(programDirectory.path(), steps);
        // Big enough that half of it is a write in the middle.
        package += "\n#" + std::string(256 * 1024, 'p') + "\n";
        return package;
    }

    // Starts the runner again as the updater starts; the messages it showed.
    Messages Restart()
    {
        fs::remove(Signal("messages.txt"));
        EXPECT_EQ(RunToEnd(runner, {signals.path().string(), "start"}), 0);
        return ReadLines(Signal("messages.txt"));
    }

    std::optional<platform::ProcessIdentity> RecordedPackage() const
    {
        try {
            return InstallJournal(programDirectory.path()).Read().process;
        } catch (const JournalUnreadable&) {
            return std::nullopt;
        }
    }

    // Lets the package go on to its end and waits until its process is gone.
    void LetThePackageEnd()
    {
        const auto package = RecordedPackage();
        WriteFile(Signal("package-go"), "x");
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("package-ended")); }));
        if (package) {
            ASSERT_TRUE(WaitUntil([&] { return !platform::ProcessIsRunning(*package); }));
        }
    }

    std::vector<std::string> TemporaryFilesIn(const fs::path& folder) const
    {
        std::vector<std::string> found;
        if (fs::is_directory(folder))
            for (const auto& entry : fs::directory_iterator(folder))
                if (IsTemporaryName(entry.path().filename().string()))
                    found.push_back(entry.path().filename().string());
        return found;
    }

    std::vector<std::string> BackupFolders(const std::string& key) const
    {
        std::vector<std::string> found;
        for (const std::string& name : programDirectory.Entries())
            if (name.rfind(key + "_", 0) == 0)
                found.push_back(name);
        return found;
    }
};

TEST_P(KillAndRestart, LeavesAWholeModuleTheReportAndNothingOfOurs)
{
    const KillCase& c = GetParam();
    const std::string key = c.key;
    const std::string oldModule = "MZ old " + key;
    WriteFile(In(key + ".exe"), oldModule);
    if (c.oldFolder)
        MakeFiles(In(key), {{kReport, kCustomersReport}, {"Rv_Old.rav", "old"}});
    const bool plain = key == "Ledger";
    const std::string package = plain ? std::string(1 << 20, 'L') : Package(key, c.packageMakesFolder);
    WriteFile(Signal("package.bin"), package);
    const bool killDuringRun = std::string(c.killAt) == "package";
    if (!killDuringRun)
        WriteFile(Signal("package-go"), "x");

    {
        ChildProcess updater(runner, {signals.path().string(), "install", key, Signal("package.bin").string(),
                                      killDuringRun ? "none" : c.killAt});
        if (killDuringRun) {
            // Killed once the package runs and the journal knows its process.
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("package-started")) && RecordedPackage(); }));
        } else {
            ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("stopped")); })) << "never reached " << c.killAt;
        }
        updater.Kill();
    }
    if (killDuringRun)
        LetThePackageEnd();

    const Messages messages = Restart();

    const std::vector<std::string> backups = BackupFolders(key);
    const std::string backup = backups.empty() ? "" : backups.front();
    EXPECT_EQ(messages, c.message ? Messages{c.message(key, backup)} : Messages{});
    EXPECT_EQ(ReadFile(In(key + ".exe")), c.moduleIsNew ? package : oldModule);
    EXPECT_FALSE(fs::exists(In(std::string(kJournalFileName))));
    EXPECT_EQ(TemporaryFilesIn(programDirectory.path()), std::vector<std::string>{});
    EXPECT_EQ(TemporaryFilesIn(In(key)), std::vector<std::string>{});
    if (key == "rpt_quor" && c.oldFolder) {
        EXPECT_EQ(ReadFile(In(key) / kReport), kCustomersReport);
    }
    EXPECT_EQ(backups.size(), c.backupKept ? 1u : 0u);
    if (c.backupKept && !backups.empty()) {
        EXPECT_EQ(ReadFile(In(backup) / kReport), kCustomersReport);
    }
    // A start with nothing left to do says nothing.
    EXPECT_EQ(Restart(), Messages{});
}

INSTANTIATE_TEST_SUITE_P(
    EachStepOfEachKind, KillAndRestart,
    ::testing::Values(
        KillCase{"PlainWrite", "Ledger", "delivery", false, false, false, false, nullptr},
        KillCase{"SelfExtractingWrite", "dll_quor", "delivery", false, false, false, false, nullptr},
        KillCase{"SelfExtractingRun", "dll_quor", "package", false, false, true, false, NothingToMove},
        KillCase{"FolderRemoved", "rpt_pay", "FolderRemoved", true, false, true, false, Removed},
        KillCase{"FolderRemovalRun", "pay_fil", "package", true, true, true, false, NothingToMove},
        KillCase{"ReportWrite", "rpt_quor", "delivery", true, false, false, false, nullptr},
        KillCase{"ReportSetAside", "rpt_quor", "FolderSetAside", true, false, true, false, MovedBack},
        KillCase{"ReportRunPackageMadeFolder", "rpt_quor", "package", true, true, true, true, Carried},
        KillCase{"ReportRunPackageMadeNoFolder", "rpt_quor", "package", true, false, true, false, MovedBack},
        KillCase{"ReportFirstInstallRun", "rpt_quor", "package", false, true, true, false, NothingToMove},
        KillCase{"ReportCopyBack", "rpt_quor", "ReportCopyWritten", true, true, true, false, Completed}),
    [](const auto& info) { return std::string(info.param.name); });

class Restarts : public KillAndRestart {};

// The package outlives the killed updater: nothing is moved under it while it
// runs, and the start after its end completes the install.
TEST_F(Restarts, WaitForAPackageThatStillRuns)
{
    MakeFiles(In("rpt_quor"), {{kReport, kCustomersReport}});
    WriteFile(Signal("package.bin"), Package("rpt_quor", true));
    {
        ChildProcess updater(runner, {signals.path().string(), "install", "rpt_quor",
                                      Signal("package.bin").string(), "none"});
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("package-started")) && RecordedPackage(); }));
        updater.Kill();
    }

    EXPECT_EQ(Restart(), Messages{RecoveryDeferredMessage("rpt_quor")});
    EXPECT_TRUE(fs::exists(In(std::string(kJournalFileName))));
    ASSERT_EQ(BackupFolders("rpt_quor").size(), 1u);
    const std::string backup = BackupFolders("rpt_quor").front();
    EXPECT_EQ(ReadFile(In(backup) / kReport), kCustomersReport);

    LetThePackageEnd();
    EXPECT_EQ(Restart(), Messages{RecoveredReportCarriedMessage("rpt_quor", backup)});
    EXPECT_FALSE(fs::exists(In(std::string(kJournalFileName))));
    EXPECT_EQ(ReadFile(In("rpt_quor") / kReport), kCustomersReport);
    EXPECT_EQ(ReadFile(In("rpt_quor") / "Rv_New.rav"), "new");
}

// The copy-back was the last step: the install counts as done once the
// restart has finished it.
TEST_F(Restarts, RecordTheInstallThatTheyComplete)
{
    MakeFiles(In("rpt_quor"), {{kReport, kCustomersReport}});
    WriteFile(Signal("package.bin"), Package("rpt_quor", true));
    WriteFile(Signal("package-go"), "x");
    {
        ChildProcess updater(runner, {signals.path().string(), "install", "rpt_quor",
                                      Signal("package.bin").string(), "ReportCopyWritten"});
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("stopped")); }));
        updater.Kill();
    }
    EXPECT_EQ(InstalledVersions::Load(programDirectory.path()).Find("rpt_quor"), nullptr);

    Restart();

    const InstalledVersions versions = InstalledVersions::Load(programDirectory.path());
    const InstalledVersion* installed = versions.Find("rpt_quor");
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
        ASSERT_TRUE(WaitUntil([&] { return fs::exists(Signal("holding")); }));
        WriteFile(In(ours), "half a package");
        const std::set<std::string> before = programDirectory.Entries();

        EXPECT_EQ(RunToEnd(runner, {signals.path().string(), "start"}), kAnotherUpdaterExitCode);

        EXPECT_EQ(ReadLines(Signal("messages.txt")), Messages{std::string(kAlreadyRunningMessage)});
        EXPECT_EQ(programDirectory.Entries(), before);
        first.Kill(); // a killed updater lets the directory go
    }
    EXPECT_EQ(Restart(), Messages{});
    EXPECT_FALSE(fs::exists(In(ours)));
}

} // namespace
} // namespace quorw::install
