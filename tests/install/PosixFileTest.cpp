// File cases that only POSIX can stage: permissions, links, a limit on file
// size that makes write() fail part way.
#include "install/FolderSteps.h"
#include "install/PackageFileReplacement.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <cstdlib>
#include <regex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>

namespace quorw::install {
namespace {

using namespace test;

class PosixFiles : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    fs::path target() const { return programDirectory.path() / "Ledger.exe"; }
};

// As root, rename() would replace files in a read-only folder all the same.
TEST_F(PosixFiles, ReadOnlyProgramDirectoryRaisesAndLeavesItAsItWas)
{
    writeFile(target(), "MZ old build");
    fs::permissions(programDirectory.path(), fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_THROW(ReplacePackageFile("\\Ledger.exe", bytesOf("MZ new"), host),
                 platform::PlatformError);
    EXPECT_THROW(ReplacePackageFile("\\Payroll.exe", bytesOf("MZ new"), host),
                 platform::PlatformError);

    EXPECT_EQ(readFile(target()), "MZ old build");
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

TEST_F(PosixFiles, LinkToADirectoryGivesWayToAPlainFile)
{
    const fs::path linked = programDirectory.path() / "elsewhere";
    writeFile(linked / "kept.txt", "kept");
    fs::create_directory_symlink(linked, target());

    ReplacePackageFile("\\Ledger.exe", bytesOf("MZ new"), host);

    EXPECT_FALSE(fs::is_symlink(target()));
    EXPECT_TRUE(fs::is_regular_file(target()));
    EXPECT_EQ(readFile(target()), "MZ new");
    EXPECT_EQ(readFile(linked / "kept.txt"), "kept");
}

// The file size limit stands in for a full disk: write() stops part way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = previous_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_ {};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(PosixFiles, WriteThatFailsPartWayLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string old = "MZ old build, the one the customer runs";
    writeFile(target(), old);
    const std::vector<std::byte> package(1 << 20, std::byte{0x5a});
    {
        const FileSizeLimit limit(64 * 1024);
        EXPECT_THROW(ReplacePackageFile("\\Ledger.exe", package, host), platform::PlatformError);
        EXPECT_THROW(ReplacePackageFile("\\Payroll.exe", package, host), platform::PlatformError);
    }
    EXPECT_EQ(readFile(target()), old);
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

// A large package is sent to the disk while it is written: a disk that fills
// well into it is still reported with the file's name, and nothing is lost.
TEST_F(PosixFiles, DiskFullWellIntoALargePackageIsReportedByNameAndLosesNothing)
{
    const std::string old = "MZ old build, the one the customer runs";
    writeFile(target(), old);
    std::vector<std::byte> package(40 << 20);
    for (std::size_t i = 0; i < package.size(); ++i)
        package[i] = static_cast<std::byte>(i * 131 / 4096);
    {
        const FileSizeLimit limit(30 << 20);
        try {
            ReplacePackageFile("\\Ledger.exe", package, host);
            ADD_FAILURE() << "a write past the limit was not reported";
        } catch (const platform::PlatformError& error) {
            EXPECT_NE(std::string(error.what()).find(".Ledger.exe.~UpdateQUORw-"), std::string::npos)
                << error.what();
        }
    }
    EXPECT_EQ(readFile(target()), old);
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});

    ReplacePackageFile("\\Ledger.exe", package, host);
    const std::string written = readFile(target());
    EXPECT_TRUE(written.size() == package.size()
                && std::memcmp(written.data(), package.data(), package.size()) == 0)
        << "the installed file differs from the package";
}

// No attribute of the old file is carried over: the new one is a plain file.
TEST_F(PosixFiles, NewFileGetsTheUsualPermissionsOfANewFile)
{
    const struct {
        mode_t umask;
        fs::perms oldMode;
        fs::perms expected;
    } cases[] = {
        {022, fs::perms::owner_all, static_cast<fs::perms>(0644)},
        {027, static_cast<fs::perms>(0600), static_cast<fs::perms>(0640)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.umask);
        writeFile(target(), "MZ old");
        fs::permissions(target(), c.oldMode);
        const mode_t previous = ::umask(c.umask);

        ReplacePackageFile("\\Ledger.exe", bytesOf("MZ new"), host);

        ::umask(previous);
        EXPECT_EQ(fs::status(target()).permissions(), c.expected);
    }
}

// A dangling link at the backup name is no free name: the rename would fail
// and the package would overwrite the customer's report.
TEST_F(PosixFiles, DanglingLinkAtTheBackupNameIsSkipped)
{
    const fs::path dangling = programDirectory.path() / "rpt_quor_08.03.2017";
    fs::create_directory_symlink(programDirectory.path() / "gone", dangling);
    writeFile(programDirectory.path() / "rpt_quor" / std::string(kCarriedReportFileName),
              "customer's billing");

    const ReportFolderBackup backup = setReportFolderAside("rpt_quor", "08.03.2017");

    EXPECT_TRUE(backup.setAside);
    EXPECT_EQ(backup.backupFolder, programDirectory.path() / "rpt_quor_08.03.2017_2");
    EXPECT_EQ(readFile(backup.backupFolder / std::string(kCarriedReportFileName)),
              "customer's billing");
    EXPECT_TRUE(fs::is_symlink(dangling));
}

TEST_F(PosixFiles, FolderRemovalThatBreaksDownIsReported)
{
    const fs::path unusable = programDirectory.path() / std::string(300, 'x');

    EXPECT_FALSE(DeleteFolderTree(unusable, host));

    EXPECT_EQ(host.messages, std::vector<std::string>{std::string(kFolderRemovalFailedMessage)});
}

TEST(PosixShortDateText, FollowsTheUsersDateFormat)
{
    const char* previous = std::getenv("LC_ALL");
    const std::string saved = previous ? previous : "";
    ::setenv("LC_ALL", "C", 1);
    const std::string date = platform::shortDateText();
    previous ? ::setenv("LC_ALL", saved.c_str(), 1) : ::unsetenv("LC_ALL");

    // The C locale writes dates as mm/dd/yy, separators and all.
    EXPECT_TRUE(std::regex_match(date, std::regex(R"(\d\d/\d\d/\d\d)"))) << date;
}

} // namespace
} // namespace quorw::install
