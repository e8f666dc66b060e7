/*
 * Tests the folder steps around a package run. setReportFolderAside renames the program's report
 * folder to a dated backup name before the package runs. finishReportFolderCarryOver then acts on
 * the RunOutcome: it puts the customer's report file into the package's new folder and removes the
 * backup, or gives back the old folder when the package did not run, or leaves the backup in place
 * when the run was interrupted. Each test works in a fresh temporary program directory and checks
 * its entries and the fake host's messages. DeleteFolderTree and backupDateText are tested on
 * their own.
 */
#include "install/FolderSteps.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorw::install {
namespace {

using namespace test;
// A std::string copy of the report name serves as a Files key and as a path component.
const std::string kReport(kCarriedReportFileName);

class FolderSteps : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;

    // Every path the tests touch lies inside the temporary program directory.
    fs::path in(const std::string& name) const { return programDirectory.path() / name; }

    // One update of rpt_quor around a stand-in for the package: when it runs
    // it makes the package folder with `packageMakes`.
    ReportFolderBackup update(std::string_view date, RunOutcome outcome,
                              const Files& packageMakes)
    {
        const ReportFolderBackup backup = setReportFolderAside("rpt_quor", date);
        // Only Ended and Interrupted stand for a package that ran, so only they make its folder;
        // FailedToStart and Busy leave the folder missing.
        if (outcome == RunOutcome::Ended || outcome == RunOutcome::Interrupted)
            makeFiles(in("rpt_quor"), packageMakes);
        finishReportFolderCarryOver(backup, outcome, host);
        return backup;
    }
};

TEST_F(FolderSteps, DeleteFolderTreeRemovesANestedTree)
{
    makeFiles(in("rpt_pay"), {{"a.rav", "a"}, {"sub/b.rav", "b"}, {"sub/deeper/c.rav", "c"}});
    fs::create_directories(in("rpt_pay") / "empty");

    // The removal covers files at every depth and an empty subfolder, and reports success with no
    // message to the host.
    EXPECT_TRUE(DeleteFolderTree(in("rpt_pay"), host));

    EXPECT_FALSE(fs::exists(in("rpt_pay")));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, DeleteFolderTreeOfAMissingFolderIsFalseWithoutAMessage)
{
    // A folder that is not there gives false, and the host gets no message.
    EXPECT_FALSE(DeleteFolderTree(in("rpt_pay"), host));
    EXPECT_TRUE(host.messages.empty());
}

TEST(BackupDateText, TurnsPathSeparatorsIntoDots)
{
    // Slashes and backslashes become dots; every other character, and the empty text, is kept as
    // it is.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"08.03.2017", "08.03.2017"}, // the usual format stays as it is
        {"2017-03-08", "2017-03-08"},
        {"08/03/2017", "08.03.2017"},
        {"3/8/17", "3.8.17"},
        {"08\\03\\2017", "08.03.2017"},
        {"", ""},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(backupDateText(date), expected) << date;
}

TEST_F(FolderSteps, PackageThatMadeNoFolderGetsTheOldOneBack)
{
    makeFiles(in("rpt_quor"), {{"Rv_Old.rav", "old"}});

    // setAside is true because rpt_quor existed; since the package made nothing, the whole old
    // folder is moved back and no backup remains.
    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08.03.2017");
    ASSERT_TRUE(backup.setAside);
    finishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{"Rv_Old.rav", "old"}}));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
    EXPECT_TRUE(host.messages.empty());
}

// A package folder that could not be moved aside (a file in it in use on
// Windows) has only its report file copied to the backup folder; the package
// then runs over the folder that stayed.
TEST_F(FolderSteps, ReportCopiedAsideServesWhenTheFolderStayed)
{
    struct Case {
        RunOutcome outcome;
        std::string reportAfterRun; // the package overwrites it only when it ran
        // The backup is kept only after an interrupted run, when the package may still be writing.
        bool backupRemains;
    };
    const Case cases[] = {
        {RunOutcome::Ended, "package's billing", false},
        {RunOutcome::FailedToStart, "customer's billing", false},
        {RunOutcome::Busy, "customer's billing", false},
        {RunOutcome::Interrupted, "package's billing", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        // Both folders are recreated on each pass, because the Interrupted case leaves its backup
        // behind.
        fs::remove_all(in("rpt_quor"));
        fs::remove_all(in("rpt_quor_08.03.2017"));
        makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}});
        makeFiles(in("rpt_quor_08.03.2017"), {{kReport, "customer's billing"}});
        // The backup is built by hand with reportCopiedAside set, because setReportFolderAside
        // cannot be made to fail its move here.
        ReportFolderBackup backup{in("rpt_quor"), in("rpt_quor_08.03.2017")};
        backup.reportCopiedAside = true;
        writeFile(in("rpt_quor") / kReport, c.reportAfterRun);

        finishReportFolderCarryOver(backup, c.outcome, host);

        // Only an interrupted run leaves the folder as the package wrote it; the other outcomes
        // put the customer's report back, overwriting the package's report after Ended.
        const std::string expectedReport =
            c.outcome == RunOutcome::Interrupted ? c.reportAfterRun : "customer's billing";
        EXPECT_EQ(readFile(in("rpt_quor") / kReport), expectedReport);
        EXPECT_EQ(fs::exists(in("rpt_quor_08.03.2017")), c.backupRemains);
        if (c.backupRemains) {
            EXPECT_EQ(readFile(in("rpt_quor_08.03.2017") / kReport), "customer's billing");
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, NormalUpdateKeepsTheCustomersReportAndNothingElseOfTheOldFolder)
{
    makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}});

    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08.03.2017");
    EXPECT_TRUE(backup.setAside);
    // The backup name is the folder name, an underscore and the date.
    EXPECT_EQ(backup.backupFolder, in("rpt_quor_08.03.2017"));
    EXPECT_FALSE(fs::exists(in("rpt_quor")));
    makeFiles(in("rpt_quor"), {{kReport, "package's billing"}, {"Rv_New.rav", "new"}});
    finishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    // Only the report file is carried over from the old folder; Rv_Old.rav goes with the backup,
    // which is removed.
    EXPECT_EQ(filesIn(in("rpt_quor")),
              (Files{{kReport, "customer's billing"}, {"Rv_New.rav", "new"}}));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
    EXPECT_TRUE(host.messages.empty());
}

// A "/" in the date must not turn the backup name into a path of several
// levels, or the rename fails and the package overwrites the report.
TEST_F(FolderSteps, DateWithSlashesStillSetsTheFolderAside)
{
    makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08/03/2017");
    EXPECT_TRUE(backup.setAside);
    // "08/03/2017" gives the single folder rpt_quor_08.03.2017.
    EXPECT_TRUE(fs::is_directory(in("rpt_quor_08.03.2017")));
    makeFiles(in("rpt_quor"), {{kReport, "package's billing"}});
    finishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{kReport, "customer's billing"}}));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
}

TEST_F(FolderSteps, FirstInstallTakesThePackageAsItCame)
{
    const ReportFolderBackup backup =
        update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    // With no old folder there is nothing to set aside, and the package's report is kept.
    EXPECT_FALSE(backup.setAside);
    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{kReport, "package's billing"}}));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, OldFolderWithoutReportKeepsThePackagesReport)
{
    makeFiles(in("rpt_quor"), {{"Rv_Old.rav", "old"}});

    // The old folder has no report to carry, so the package's report stays, and the backup is
    // still removed.
    update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{kReport, "package's billing"}}));
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
}

// Two updates on one day, and several versions in one select-all run.
TEST_F(FolderSteps, ReportSurvivesUpdatesInARowOnTheSameDay)
{
    makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}});

    // Each update removes its backup, so the next one reuses rpt_quor_08.03.2017; the first
    // customer report survives all three versions while the .rav files are those of the current
    // version only.
    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const std::string own = "v" + std::to_string(version);
        update("08.03.2017", RunOutcome::Ended,
               {{kReport, "package's billing " + own}, {"Rv_" + own + ".rav", own}});

        EXPECT_EQ(filesIn(in("rpt_quor")),
                  (Files{{kReport, "customer's billing"}, {"Rv_" + own + ".rav", own}}));
        EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
    }
}

// A backup left by an earlier update that was stopped may hold the only copy
// of an older report: it is neither reused nor removed.
TEST_F(FolderSteps, ExistingBackupFolderIsKeptIntact)
{
    const Files leftBehind{{kReport, "older customer's billing"}, {"Rv_Old.rav", "old"}};
    makeFiles(in("rpt_quor_08.03.2017"), leftBehind);
    makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup =
        update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    EXPECT_TRUE(backup.setAside);
    // The taken name gets the suffix _2 instead of being reused or emptied.
    EXPECT_EQ(backup.backupFolder, in("rpt_quor_08.03.2017_2"));
    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{kReport, "customer's billing"}}));
    EXPECT_EQ(filesIn(in("rpt_quor_08.03.2017")), leftBehind);
    EXPECT_EQ(programDirectory.entries(),
              (std::set<std::string>{"rpt_quor", "rpt_quor_08.03.2017"}));
}

TEST_F(FolderSteps, BackupNameTakenByAFileIsSkippedToo)
{
    writeFile(in("rpt_quor_08.03.2017"), "a file");
    makeFiles(in("rpt_quor_08.03.2017_2"), {{kReport, "older"}});
    makeFiles(in("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08.03.2017");

    // The plain name is held by a file and _2 by a folder, so the backup goes to _3 and neither is
    // touched.
    EXPECT_EQ(backup.backupFolder, in("rpt_quor_08.03.2017_3"));
    EXPECT_EQ(readFile(in("rpt_quor_08.03.2017")), "a file");
    EXPECT_EQ(filesIn(in("rpt_quor_08.03.2017_2")), (Files{{kReport, "older"}}));
    EXPECT_EQ(filesIn(in("rpt_quor_08.03.2017_3")), (Files{{kReport, "customer's billing"}}));
}

TEST_F(FolderSteps, PackageThatDidNotRunGetsItsOldFolderBack)
{
    const Files old{{kReport, "customer's billing"}, {"sub/Rv_Old.rav", "old"}};
    // A package that never ran gets its old folder back whole, a nested subfolder included.
    for (const RunOutcome outcome : {RunOutcome::FailedToStart, RunOutcome::Busy}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        makeFiles(in("rpt_quor"), old);

        update("08.03.2017", outcome, {});

        EXPECT_EQ(filesIn(in("rpt_quor")), old);
        EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"rpt_quor"});
    }
}

// The package may still be writing into its folder while the updater closes.
TEST_F(FolderSteps, InterruptedWaitLeavesTheBackupInPlace)
{
    const Files old{{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}};
    makeFiles(in("rpt_quor"), old);

    update("08.03.2017", RunOutcome::Interrupted, {{kReport, "package's billing"}});

    // The old files stay in the backup, and the package's folder is left as the package wrote it.
    EXPECT_EQ(filesIn(in("rpt_quor_08.03.2017")), old);
    EXPECT_EQ(filesIn(in("rpt_quor")), (Files{{kReport, "package's billing"}}));
}

// Nowhere to copy the report to: the backup keeps the only copy, so it stays.
TEST_F(FolderSteps, BackupStaysWhenTheReportCouldNotBeCarriedOver)
{
    const Files old{{kReport, "customer's billing"}};
    makeFiles(in("rpt_quor"), old);

    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08.03.2017");
    // The package made a folder where the report file should go back.
    fs::create_directories(in("rpt_quor") / kReport / "inside");
    finishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(filesIn(in("rpt_quor_08.03.2017")), old);
}

} // namespace
} // namespace quorw::install
