#include "install/FolderSteps.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorw::install {
namespace {

using namespace test;
const std::string kReport(kCarriedReportFileName);

class FolderSteps : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;

    fs::path In(const std::string& name) const { return programDirectory.path() / name; }

    // One update of rpt_quor around a stand-in for the package: when it runs
    // it makes the package folder with `packageMakes`.
    ReportFolderBackup Update(std::string_view date, RunOutcome outcome,
                              const Files& packageMakes)
    {
        const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", date);
        if (outcome == RunOutcome::Ended || outcome == RunOutcome::Interrupted)
            MakeFiles(In("rpt_quor"), packageMakes);
        FinishReportFolderCarryOver(backup, outcome, host);
        return backup;
    }
};

TEST_F(FolderSteps, DeleteFolderTreeRemovesANestedTree)
{
    MakeFiles(In("rpt_pay"), {{"a.rav", "a"}, {"sub/b.rav", "b"}, {"sub/deeper/c.rav", "c"}});
    fs::create_directories(In("rpt_pay") / "empty");

    EXPECT_TRUE(DeleteFolderTree(In("rpt_pay"), host));

    EXPECT_FALSE(fs::exists(In("rpt_pay")));
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, DeleteFolderTreeOfAMissingFolderIsFalseWithoutAMessage)
{
    EXPECT_FALSE(DeleteFolderTree(In("rpt_pay"), host));
    EXPECT_TRUE(host.messages.empty());
}

TEST(BackupDateText, TurnsPathSeparatorsIntoDots)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"08.03.2017", "08.03.2017"}, // the usual format stays as it is
        {"2017-03-08", "2017-03-08"},
        {"08/03/2017", "08.03.2017"},
        {"3/8/17", "3.8.17"},
        {"08\\03\\2017", "08.03.2017"},
        {"", ""},
    };
    for (const auto& [date, expected] : cases)
        EXPECT_EQ(BackupDateText(date), expected) << date;
}

TEST_F(FolderSteps, PackageThatMadeNoFolderGetsTheOldOneBack)
{
    MakeFiles(In("rpt_quor"), {{"Rv_Old.rav", "old"}});

    const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", "08.03.2017");
    ASSERT_TRUE(backup.setAside);
    FinishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{"Rv_Old.rav", "old"}}));
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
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
        fs::remove_all(In("rpt_quor"));
        fs::remove_all(In("rpt_quor_08.03.2017"));
        MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}});
        MakeFiles(In("rpt_quor_08.03.2017"), {{kReport, "customer's billing"}});
        ReportFolderBackup backup{In("rpt_quor"), In("rpt_quor_08.03.2017")};
        backup.reportCopiedAside = true;
        WriteFile(In("rpt_quor") / kReport, c.reportAfterRun);

        FinishReportFolderCarryOver(backup, c.outcome, host);

        const std::string expectedReport =
            c.outcome == RunOutcome::Interrupted ? c.reportAfterRun : "customer's billing";
        EXPECT_EQ(ReadFile(In("rpt_quor") / kReport), expectedReport);
        EXPECT_EQ(fs::exists(In("rpt_quor_08.03.2017")), c.backupRemains);
        if (c.backupRemains) {
            EXPECT_EQ(ReadFile(In("rpt_quor_08.03.2017") / kReport), "customer's billing");
        }
    }
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, NormalUpdateKeepsTheCustomersReportAndNothingElseOfTheOldFolder)
{
    MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}});

    const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", "08.03.2017");
    EXPECT_TRUE(backup.setAside);
    EXPECT_EQ(backup.backupFolder, In("rpt_quor_08.03.2017"));
    EXPECT_FALSE(fs::exists(In("rpt_quor")));
    MakeFiles(In("rpt_quor"), {{kReport, "package's billing"}, {"Rv_New.rav", "new"}});
    FinishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(FilesIn(In("rpt_quor")),
              (Files{{kReport, "customer's billing"}, {"Rv_New.rav", "new"}}));
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
    EXPECT_TRUE(host.messages.empty());
}

// A "/" in the date must not turn the backup name into a path of several
// levels, or the rename fails and the package overwrites the report.
TEST_F(FolderSteps, DateWithSlashesStillSetsTheFolderAside)
{
    MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", "08/03/2017");
    EXPECT_TRUE(backup.setAside);
    EXPECT_TRUE(fs::is_directory(In("rpt_quor_08.03.2017")));
    MakeFiles(In("rpt_quor"), {{kReport, "package's billing"}});
    FinishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{kReport, "customer's billing"}}));
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
}

TEST_F(FolderSteps, FirstInstallTakesThePackageAsItCame)
{
    const ReportFolderBackup backup =
        Update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    EXPECT_FALSE(backup.setAside);
    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{kReport, "package's billing"}}));
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(FolderSteps, OldFolderWithoutReportKeepsThePackagesReport)
{
    MakeFiles(In("rpt_quor"), {{"Rv_Old.rav", "old"}});

    Update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{kReport, "package's billing"}}));
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
}

// Two updates on one day, and several versions in one select-all run.
TEST_F(FolderSteps, ReportSurvivesUpdatesInARowOnTheSameDay)
{
    MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}});

    for (int version = 1; version <= 3; ++version) {
        SCOPED_TRACE(version);
        const std::string own = "v" + std::to_string(version);
        Update("08.03.2017", RunOutcome::Ended,
               {{kReport, "package's billing " + own}, {"Rv_" + own + ".rav", own}});

        EXPECT_EQ(FilesIn(In("rpt_quor")),
                  (Files{{kReport, "customer's billing"}, {"Rv_" + own + ".rav", own}}));
        EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
    }
}

// A backup left by an earlier update that was stopped may hold the only copy
// of an older report: it is neither reused nor removed.
TEST_F(FolderSteps, ExistingBackupFolderIsKeptIntact)
{
    const Files leftBehind{{kReport, "older customer's billing"}, {"Rv_Old.rav", "old"}};
    MakeFiles(In("rpt_quor_08.03.2017"), leftBehind);
    MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup =
        Update("08.03.2017", RunOutcome::Ended, {{kReport, "package's billing"}});

    EXPECT_TRUE(backup.setAside);
    EXPECT_EQ(backup.backupFolder, In("rpt_quor_08.03.2017_2"));
    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{kReport, "customer's billing"}}));
    EXPECT_EQ(FilesIn(In("rpt_quor_08.03.2017")), leftBehind);
    EXPECT_EQ(programDirectory.Entries(),
              (std::set<std::string>{"rpt_quor", "rpt_quor_08.03.2017"}));
}

TEST_F(FolderSteps, BackupNameTakenByAFileIsSkippedToo)
{
    WriteFile(In("rpt_quor_08.03.2017"), "a file");
    MakeFiles(In("rpt_quor_08.03.2017_2"), {{kReport, "older"}});
    MakeFiles(In("rpt_quor"), {{kReport, "customer's billing"}});

    const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", "08.03.2017");

    EXPECT_EQ(backup.backupFolder, In("rpt_quor_08.03.2017_3"));
    EXPECT_EQ(ReadFile(In("rpt_quor_08.03.2017")), "a file");
    EXPECT_EQ(FilesIn(In("rpt_quor_08.03.2017_2")), (Files{{kReport, "older"}}));
    EXPECT_EQ(FilesIn(In("rpt_quor_08.03.2017_3")), (Files{{kReport, "customer's billing"}}));
}

TEST_F(FolderSteps, PackageThatDidNotRunGetsItsOldFolderBack)
{
    const Files old{{kReport, "customer's billing"}, {"sub/Rv_Old.rav", "old"}};
    for (const RunOutcome outcome : {RunOutcome::FailedToStart, RunOutcome::Busy}) {
        SCOPED_TRACE(static_cast<int>(outcome));
        MakeFiles(In("rpt_quor"), old);

        Update("08.03.2017", outcome, {});

        EXPECT_EQ(FilesIn(In("rpt_quor")), old);
        EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{"rpt_quor"});
    }
}

// The package may still be writing into its folder while the updater closes.
TEST_F(FolderSteps, InterruptedWaitLeavesTheBackupInPlace)
{
    const Files old{{kReport, "customer's billing"}, {"Rv_Old.rav", "old"}};
    MakeFiles(In("rpt_quor"), old);

    Update("08.03.2017", RunOutcome::Interrupted, {{kReport, "package's billing"}});

    EXPECT_EQ(FilesIn(In("rpt_quor_08.03.2017")), old);
    EXPECT_EQ(FilesIn(In("rpt_quor")), (Files{{kReport, "package's billing"}}));
}

// Nowhere to copy the report to: the backup keeps the only copy, so it stays.
TEST_F(FolderSteps, BackupStaysWhenTheReportCouldNotBeCarriedOver)
{
    const Files old{{kReport, "customer's billing"}};
    MakeFiles(In("rpt_quor"), old);

    const ReportFolderBackup backup = SetReportFolderAside("rpt_quor", "08.03.2017");
    // The package made a folder where the report file should go back.
    fs::create_directories(In("rpt_quor") / kReport / "inside");
    FinishReportFolderCarryOver(backup, RunOutcome::Ended, host);

    EXPECT_EQ(FilesIn(In("rpt_quor_08.03.2017")), old);
}

} // namespace
} // namespace quorw::install
