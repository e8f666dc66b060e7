/*
 * Tests the install path against a temporary program directory and a fake host that records every
 * message it is asked to show. Plain packages overwrite their .exe, unknown keys are ignored, and
 * a write blocked by a folder shows the in-use message. For a report package, its exit code
 * decides whether it counts as installed and whether its dated backup folder stays. A window
 * closed mid-run leaves the finish to recovery at the next start, and a lock path taken by a
 * directory makes the claim fail with an explained message. The tests check the files, install
 * log, installed versions and journal as well as the messages.
 */
#include "install/FolderSteps.h"
#include "install/InstallJournal.h"
#include "install/InstallLog.h"
#include "install/InstallMessages.h"
#include "install/InstallPackage.h"
#include "install/InstallRecovery.h"
#include "install/InstalledVersions.h"
#include "install/PackageRun.h"
#include "install/ProgramDirectoryClaim.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using Messages = std::vector<std::string>;

// Copies of the message constants as std::string, so they compare directly against the recorded
// host.messages vectors.
const std::string kCompletion(kCompletionMessage);
const std::string kInUse(kInUseMessage);

// install and ProgramDirectoryClaim::take are given no directory, yet the tests look for what they
// write under the TempProgramDirectory in scope.
class InstallPackageTest : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
};

// Whatever the key and mode, the old .exe ends up with the new bytes; only the message differs. In
// this table only Ledger and pg_dump in single-row mode show the completion message, and every
// other row shows nothing.
TEST_F(InstallPackageTest, PlainPackagesAreWrittenAndEndAsTheirModeAndEntrySay)
{
    struct Case {
        const char* key;
        RunMode mode;
        Messages expected;
    };
    const Case cases[] = {
        {"Ledger", RunMode::SingleRow, {kCompletion}},
        {"Ledger", RunMode::SelectAll, {}},
        {"Field_sales", RunMode::SingleRow, {}},
        {"Field_sales", RunMode::SelectAll, {}},
        {"pg_dump", RunMode::SingleRow, {kCompletion}},
        {"pg_restore", RunMode::SelectAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.mode == RunMode::SingleRow ? " single" : " all"));
        // host outlives the loop, so its messages are cleared per row; seeding the target with old
        // bytes makes the read-back prove an overwrite and not a fresh file.
        host.messages.clear();
        const fs::path target = programDirectory.path() / (std::string(c.key) + ".exe");
        writeFile(target, "MZ old");

        install(c.key, c.mode, bytesOf("MZ new"), host);

        EXPECT_EQ(readFile(target), "MZ new");
        EXPECT_EQ(host.messages, c.expected);
    }
}

// Keys are matched exactly: a different case, a leading space, the empty key, an unlisted name and
// a path climbing out of the directory are all ignored.
TEST_F(InstallPackageTest, UnknownKeysWriteAndShowNothing)
{
    for (const char* key : {"ledger", " Ledger", "", "NewModule2027", "../Ledger"}) {
        SCOPED_TRACE(key);
        install(key, RunMode::SingleRow, bytesOf("MZ new"), host);
    }
    // An empty directory also means no install log was created, so an unknown key is not even
    // logged.
    EXPECT_TRUE(programDirectory.entries().empty());
    EXPECT_TRUE(host.messages.empty());
}

// The failed write is reported with the in-use message in place of the
// completion message, and the run goes on (no exception leaves).
TEST_F(InstallPackageTest, FailedWriteShowsOnlyTheInUseMessage)
{
    // A directory named Ledger.exe blocks the write in both run modes; writeFile creates it as the
    // parent of inside.txt.
    for (const RunMode mode : {RunMode::SingleRow, RunMode::SelectAll}) {
        host.messages.clear();
        writeFile(programDirectory.path() / "Ledger.exe" / "inside.txt", "kept");

        EXPECT_NO_THROW(install("Ledger", mode, bytesOf("MZ new"), host));

        EXPECT_EQ(host.messages, Messages{kInUse});
        // The file inside still holding "kept" shows the blocking folder was neither removed nor
        // overwritten.
        EXPECT_EQ(readFile(programDirectory.path() / "Ledger.exe" / "inside.txt"), "kept");
    }
}

} // namespace
} // namespace quorw::install

namespace quorw::install {
namespace {

using namespace test;

// A package that fails (cancelled, broken half-way) says so through its exit
// code: it is not counted as installed, the user is told the code, and the
// old report folder stays under its dated name.
TEST_F(InstallPackageTest, PackageEndingWithAnErrorCodeIsReportedAndKeepsTheBackup)
{
    struct Case {
        const char* key;
        int exitCode;
    };
    // Three keys end with code 3, and rpt_quor also ends with 0, so the success path is covered
    // for the key that carries a report file.
    const Case cases[] = {{"dll_quor", 3}, {"rpt_pay", 3}, {"rpt_quor", 3}, {"rpt_quor", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " exit " + std::to_string(c.exitCode));
        // A fresh directory and host per case keep one case's backups, log lines and version
        // records out of the next.
        TempProgramDirectory directory;
        FakeInstallHost runHost;
        const std::string key = c.key;
        // The existing folder holds the customer's copy of the carried report file, which the
        // package's script then overwrites with "new".
        makeFiles(directory.path() / key, {{std::string(kCarriedReportFileName), "customer's"}});
        // The script writes the carried report file and a new Rv_New.rav into the package folder,
        // then ends with the case's exit code.
        const std::string package = standInPackage(
            directory.path(), "write " + key + "/" + std::string(kCarriedReportFileName) + " new\n"
                                  + "write " + key + "/Rv_New.rav new\nexit " + std::to_string(c.exitCode) + "\n");

        const InstallResult result = install(key, RunMode::SingleRow, bytesOf(package), runHost);

        // The newest backup folder name, or empty when there is none; it goes into the expected
        // failure message, which names where the old folder was kept.
        const std::vector<std::string> backups = directory.backupFolders(key);
        const std::string backup = backups.empty() ? "" : backups.back();
        const bool failed = c.exitCode != 0;
        EXPECT_EQ(result.status, failed ? InstallStatus::Failed : InstallStatus::Installed);
        EXPECT_EQ(result.exitCode, static_cast<std::uint32_t>(c.exitCode));
        // The failure message is built with code 3, the only non-zero code in the table.
        EXPECT_EQ(runHost.messages,
                  failed ? Messages{packageExitCodeMessage(key, 3, backup)} : Messages{kCompletion});
        // Rv_New.rav holds "new" whether or not the package failed, so what a failing package
        // wrote is not rolled back.
        EXPECT_EQ(readFile(directory.path() / key / "Rv_New.rav"), "new");
        // Only rpt_quor carries the report: the customer's copy replaces what the package wrote,
        // and on failure a copy also stays in the backup folder.
        if (key == "rpt_quor") {
            EXPECT_EQ(readFile(directory.path() / key / std::string(kCarriedReportFileName)), "customer's");
            EXPECT_EQ(backup.empty(), !failed) << "the backup is kept exactly when the package failed";
            if (failed) {
                EXPECT_EQ(readFile(directory.path() / backup / std::string(kCarriedReportFileName)), "customer's");
            }
        }
        // Exactly one log line per attempt; only an installed package enters InstalledVersions,
        // and the journal is gone in every case because the install ran to its end.
        const auto log = readLines(directory.path() / std::string(kInstallLogFileName));
        ASSERT_EQ(log.size(), 1u);
        const auto line = parseFlatJson(log.front());
        EXPECT_EQ(line.at("result"), failed ? "failed" : "installed");
        EXPECT_EQ(line.at("exit_code"), std::to_string(c.exitCode));
        EXPECT_EQ(InstalledVersions::load(directory.path()).find(key) != nullptr, !failed);
        EXPECT_FALSE(fs::exists(directory.path() / std::string(kJournalFileName)));
    }
}

} // namespace
} // namespace quorw::install

namespace quorw::install {
namespace {

using namespace test;

// The window closed while the report package ran: the package may still
// write into its folder, so nothing is moved now; the next start finds the
// journal and carries the report over once the package has ended.
TEST_F(InstallPackageTest, WaitEndedByACloseLeavesTheInstallToTheNextStart)
{
    // The signals folder gates the package: it waits for "go" before writing the report and writes
    // "ended" as its last act.
    TempFolder signals;
    const std::string report(kCarriedReportFileName);
    makeFiles(programDirectory.path() / "rpt_quor", {{report, "customer's"}});
    const std::string package = standInPackage(
        programDirectory.path(), "waitfor " + (signals.path() / "go").generic_string() + "\n"
                                     + "write rpt_quor/" + report + " new\n"
                                     + "write " + (signals.path() / "ended").generic_string() + " x\n");
    // The window closes once the package runs.
    host.onProcessMessages = [&] {
        // Setting terminateAfterEvents to 0 once a package run is in progress makes the host act
        // as a closed window while the package is still blocked on "go".
        if (packageRunInProgress())
            host.terminateAfterEvents = 0;
    };

    const InstallResult result = install("rpt_quor", RunMode::SelectAll, bytesOf(package), host);

    // Failed here means not finished: the journal stays, holding the backup folder and the
    // identity of the still-running package process.
    EXPECT_EQ(result.status, InstallStatus::Failed);
    const InstallJournal journal(programDirectory.path());
    ASSERT_TRUE(journal.exists());
    const JournalRecord record = journal.read();
    ASSERT_TRUE(record.process.has_value());
    EXPECT_TRUE(platform::processIsRunning(*record.process));
    // The package has not yet written the report, and the customer's copy was not moved back while
    // the package could still write.
    EXPECT_FALSE(fs::exists(programDirectory.path() / "rpt_quor" / report)) << "nothing moved back under it";

    FakeInstallHost nextStart;
    // While the recorded process runs, recovery defers and moves nothing.
    EXPECT_EQ(recoverUnfinishedInstall(nextStart).state, RecoveryState::Deferred);
    // Releasing the package, then waiting for both its last file and its process exit, lets the
    // second recovery see a finished run.
    writeFile(signals.path() / "go", "x");
    ASSERT_TRUE(waitUntil([&] { return fs::exists(signals.path() / "ended"); }));
    ASSERT_TRUE(waitUntil([&] { return !platform::processIsRunning(*record.process); }));
    nextStart.messages.clear();

    // Now recovery carries the customer's report back, names the backup folder in its message and
    // deletes the journal.
    EXPECT_EQ(recoverUnfinishedInstall(nextStart).state, RecoveryState::Completed);

    EXPECT_EQ(nextStart.messages, Messages{recoveredReportCarriedMessage("rpt_quor", record.backupFolder)});
    EXPECT_EQ(readFile(programDirectory.path() / "rpt_quor" / report), "customer's");
    EXPECT_FALSE(journal.exists());
}

TEST_F(InstallPackageTest, ProgramDirectoryThatCannotBeLockedIsExplained)
{
    // Something that is no file stands where the lock file belongs.
    fs::create_directories(programDirectory.path() / std::string(kLockFileName) / "inside");

    // A directory where the lock file belongs makes the claim fail with the unusable-directory
    // exit code and exactly one message.
    const ProgramDirectoryClaim claim = ProgramDirectoryClaim::take(host);

    EXPECT_FALSE(claim.held());
    EXPECT_EQ(claim.exitCode(), kProgramDirectoryUnusableExitCode);
    ASSERT_EQ(host.messages.size(), 1u);
    // rfind at position 0 checks that the message begins with lockFailedMessage(""), and the size
    // check that the system's reason follows it.
    EXPECT_EQ(host.messages.front().rfind(lockFailedMessage(""), 0), 0u) << host.messages.front();
    EXPECT_GT(host.messages.front().size(), lockFailedMessage("").size()) << "the system's reason follows";
}

} // namespace
} // namespace quorw::install
