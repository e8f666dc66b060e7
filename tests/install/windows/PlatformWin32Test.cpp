// The Win32 platform layer on its own: what the Windows calls do in the cases
// that no POSIX test can show.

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
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace quorw::install::test::windows {
namespace {

using namespace std::chrono_literals;

std::span<const std::byte> AsBytes(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

DWORD AttributesOf(const fs::path& path)
{
    return GetFileAttributesW(path.c_str());
}

class Win32Platform : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    fs::path In(const fs::path& name) const { return programDirectory.path() / name; }
};

// --- replacing a file ---------------------------------------------------------

struct ReplacementCase {
    const char* name;
    std::function<void(const fs::path&)> prepareTarget;
    bool replaced;
};

void PrintTo(const ReplacementCase& c, std::ostream* out)
{
    *out << c.name;
}

class Replacement : public ::testing::TestWithParam<ReplacementCase> {
protected:
    TempProgramDirectory programDirectory;
};

TEST_P(Replacement, ReplacesOrLeavesBothFilesAsTheyWere)
{
    const fs::path target = programDirectory.path() / "Ledger.exe";
    GetParam().prepareTarget(target);
    const DWORD attributesBefore = AttributesOf(target);

    const fs::path source =
        platform::WriteTemporaryFile(programDirectory.path(), ".Ledger.exe.", AsBytes("new"));
    EXPECT_EQ(source.parent_path(), programDirectory.path());

    if (GetParam().replaced) {
        platform::ReplaceFileAtomically(source, target);
        EXPECT_EQ(ReadFile(target), "new");
        EXPECT_EQ(AttributesOf(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
            << "no attribute of the old file is carried over";
        EXPECT_FALSE(fs::exists(source));
    } else {
        EXPECT_THROW(platform::ReplaceFileAtomically(source, target), platform::PlatformError);
        EXPECT_EQ(AttributesOf(target), attributesBefore);
        if (!fs::is_directory(target)) {
            EXPECT_EQ(ReadFile(target), "old");
        }
        EXPECT_EQ(ReadFile(source), "new");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Win32, Replacement,
    ::testing::Values(
        ReplacementCase{"NoOldFile", [](const fs::path&) {}, true},
        ReplacementCase{"HiddenOldFile",
                        [](const fs::path& t) {
                            WriteFile(t, "old");
                            SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_HIDDEN);
                        },
                        true},
        // Windows refuses this by itself; wine would not, without the check.
        ReplacementCase{"ReadOnlyOldFile",
                        [](const fs::path& t) {
                            WriteFile(t, "old");
                            SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_READONLY);
                        },
                        false},
        ReplacementCase{"DirectoryAtTarget", [](const fs::path& t) { fs::create_directory(t); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Win32Platform, FileHeldWithoutSharingIsNotReplacedAndTheErrorNamesIt)
{
    WriteFile(In("Ledger.exe"), "old");
    FileHeldByAnotherProcess holder(In("Ledger.exe"));
    ASSERT_TRUE(holder.Holding());

    const fs::path source = platform::WriteTemporaryFile(programDirectory.path(), ".Ledger.exe.", AsBytes("new"));
    try {
        platform::ReplaceFileAtomically(source, In("Ledger.exe"));
        ADD_FAILURE() << "a held file was replaced";
    } catch (const platform::PlatformError& error) {
        EXPECT_NE(std::string(error.what()).find("Ledger.exe"), std::string::npos) << error.what();
    }
    EXPECT_EQ(ReadFile(source), "new");
    EXPECT_FALSE(platform::RemoveFile(In("Ledger.exe"))) << "the holder keeps the file";
}

TEST_F(Win32Platform, TemporaryFileHoldsEveryByteUnderANewName)
{
    std::string big(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 % 251);

    const fs::path first = platform::WriteTemporaryFile(programDirectory.path(), ".Ledger.exe.", AsBytes(big));
    const fs::path second = platform::WriteTemporaryFile(programDirectory.path(), ".Ledger.exe.", AsBytes(""));
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadFile(first), big);
    EXPECT_EQ(fs::file_size(second), 0u);
    EXPECT_EQ(first.filename().wstring().rfind(L".Ledger.exe.", 0), 0u);
}

TEST_F(Win32Platform, TemporaryFileInAMissingFolderThrowsAndLeavesNothing)
{
    EXPECT_THROW(platform::WriteTemporaryFile(In("missing"), ".Ledger.exe.", AsBytes("new")),
                 platform::PlatformError);
    EXPECT_TRUE(programDirectory.Entries().empty());
}

// --- files and folders ---------------------------------------------------------

TEST_F(Win32Platform, AttributeTestsTellFilesFromFolders)
{
    WriteFile(In("Ledger.exe"), "x");
    fs::create_directory(In("rpt_quor"));

    EXPECT_TRUE(platform::FileExists(In("Ledger.exe")));
    EXPECT_FALSE(platform::FileExists(In("rpt_quor")));
    EXPECT_FALSE(platform::FileExists(In("missing")));
    EXPECT_TRUE(platform::DirectoryExists(In("rpt_quor")));
    EXPECT_FALSE(platform::DirectoryExists(In("Ledger.exe")));
    EXPECT_FALSE(platform::IsLinkToDirectory(In("rpt_quor")));
    EXPECT_FALSE(platform::IsLinkToDirectory(In("missing")));
    EXPECT_EQ(platform::CurrentDirectory(), programDirectory.path());
}

TEST_F(Win32Platform, ShellRemovesAFolderNamedRelativeToTheCurrentDirectory)
{
    WriteFile(In("pay_fil/sub/f.txt"), "x");
    WriteFile(In("pay_fil/hidden.txt"), "y");
    SetFileAttributesW(In("pay_fil/hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);

    EXPECT_TRUE(platform::DeleteTree("pay_fil"));
    EXPECT_FALSE(fs::exists(In("pay_fil")));
}

TEST_F(Win32Platform, ShellRemovalStopsAtAFileHeldByAnotherProcess)
{
    WriteFile(In("rpt_pay/held.rav"), "in use");
    {
        FileHeldByAnotherProcess holder(In("rpt_pay/held.rav"));
        ASSERT_TRUE(holder.Holding());
        ShellDialogCloser closer;
        EXPECT_FALSE(platform::DeleteTree(In("rpt_pay")));
        ExpectShellBoxes(closer, 1); // the shell names the file it could not remove
    }
    EXPECT_EQ(ReadFile(In("rpt_pay/held.rav")), "in use");
}

TEST_F(Win32Platform, MoveAndCopyReportTheirOutcome)
{
    WriteFile(In("rpt_quor/Rv_Customer_Billing.rav"), "customer's");

    EXPECT_TRUE(platform::MoveFileOrFolder(In("rpt_quor"), In("rpt_quor_12.08.2026")));
    EXPECT_FALSE(platform::MoveFileOrFolder(In("rpt_quor"), In("elsewhere")));
    WriteFile(In("rpt_quor/Rv_Customer_Billing.rav"), "package's");

    EXPECT_TRUE(platform::CopyFileReplacing(In("rpt_quor_12.08.2026/Rv_Customer_Billing.rav"),
                                            In("rpt_quor/Rv_Customer_Billing.rav")));
    EXPECT_EQ(ReadFile(In("rpt_quor/Rv_Customer_Billing.rav")), "customer's");
    EXPECT_FALSE(platform::CopyFileReplacing(In("missing.rav"), In("rpt_quor/x.rav")));
    EXPECT_FALSE(platform::CopyFileReplacing(In("rpt_quor/Rv_Customer_Billing.rav"), In("no_folder/x.rav")));
}

TEST(Win32ShortDate, IsTodayInTheUsersFormat)
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string text = platform::ShortDateText();
    EXPECT_NE(text.find(std::to_string(today.wYear % 100)), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(today.wDay)), std::string::npos) << text;
    EXPECT_LE(text.size(), 20u) << text;
}

// --- starting a package ----------------------------------------------------------

TEST_F(Win32Platform, ShellStartsNothingThatIsNotAProgram)
{
    WriteFile(In("rpt_pay.exe"), "MZ but not really a program");
    WriteFile(In("empty.exe"), "");

    ShellDialogCloser closer;
    std::string reason;
    EXPECT_EQ(platform::StartPackage(In("rpt_pay.exe"), nullptr, &reason), nullptr);
    EXPECT_NE(reason.find("rpt_pay.exe"), std::string::npos) << reason;
    EXPECT_EQ(platform::StartPackage(In("empty.exe")), nullptr);
    EXPECT_EQ(platform::StartPackage(In("missing.exe")), nullptr);
    ExpectShellBoxes(closer, 3);
}

TEST_F(Win32Platform, PackageStartsUnderItsOwnerWindow)
{
    // The window whose handle the updater passes, so the shell's prompts
    // belong to it rather than stand behind it.
    // A message-only window: the tests run without a desktop.
    HWND owner = CreateWindowExW(0, L"STATIC", L"UpdateQUORw", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    fs::copy_file(HelperProgram(L"TestPackage.exe"), In("dll_quor.exe"));
    WriteFile(In("test-package.txt"), "exit 0\n");
    ShellStartRecorder shell;

    auto process = platform::StartPackage(In("dll_quor.exe"), owner);
    ASSERT_NE(process, nullptr);
    bool ended = false;
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->WaitForEnd(100ms);
    EXPECT_TRUE(ended);
    // The whole install passes its host's window on as well.
    FakeInstallHost host;
    host.ownerWindow = owner;
    EXPECT_EQ(install::RunPackageAndWait("dll_quor", host), install::RunOutcome::Ended);

    EXPECT_EQ(shell.Owners(), (std::vector<void*>{owner, owner}));
    DestroyWindow(owner);
}

TEST_F(Win32Platform, ExitCodeAndIdentityOfAStartedPackage)
{
    fs::copy_file(HelperProgram(L"TestPackage.exe"), In("dll_quor.exe"));
    WriteFile(In("test-package.txt"), "sleep 300\nexit 259\n");

    auto process = platform::StartPackage(In("dll_quor.exe"));
    ASSERT_NE(process, nullptr);
    const auto identity = process->Identity();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(platform::ProcessIsRunning(*identity));
    EXPECT_EQ(process->ExitCode(), std::nullopt) << "not before it has ended";
    bool ended = false;
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->WaitForEnd(100ms);
    ASSERT_TRUE(ended);
    EXPECT_EQ(process->ExitCode(), 259u);
    EXPECT_FALSE(platform::ProcessIsRunning(*identity));
    EXPECT_FALSE(platform::ProcessIsRunning({identity->id, identity->startTime + 1}));
}

TEST_F(Win32Platform, LockIsHeldByOneHandleAtATime)
{
    const fs::path lockFile = In("UpdateQUORw.lock");
    auto first = platform::TryLockFile(lockFile);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(platform::TryLockFile(lockFile), nullptr);
    first.reset();
    EXPECT_NE(platform::TryLockFile(lockFile), nullptr);
    EXPECT_THROW(platform::TryLockFile(In("missing/UpdateQUORw.lock")), platform::PlatformError);
}

TEST_F(Win32Platform, TemporaryFileTruncatesAppendsAndGoesUnlessKept)
{
    fs::path kept;
    {
        auto file = platform::TemporaryFile::Create(programDirectory.path(), ".Ledger.exe.~UpdateQUORw-");
        file->Write(AsBytes("stale"));
        file->Truncate();
        file->Write(AsBytes("new"));
        file->Commit();
        kept = file->path();
        file->Keep();
    }
    EXPECT_EQ(ReadFile(kept), "new");
    {
        auto dropped = platform::TemporaryFile::Create(programDirectory.path(), ".Ledger.exe.~UpdateQUORw-");
        dropped->Write(AsBytes("half"));
    }
    EXPECT_EQ(programDirectory.Entries(), std::set<std::string>{kept.filename().string()});

    platform::AppendToFile(In("UpdateQUORw.log"), AsBytes("one\n"));
    platform::AppendToFile(In("UpdateQUORw.log"), AsBytes("two\n"));
    EXPECT_EQ(ReadFile(In("UpdateQUORw.log")), "one\ntwo\n");
    EXPECT_EQ(platform::FileSize(In("UpdateQUORw.log")), 8u);
}

TEST_F(Win32Platform, RunningProgramFileCannotBeReplaced)
{
    fs::copy_file(HelperProgram(L"TestPackage.exe"), In("dll_quor.exe"));
    WriteFile(In("test-package.txt"), "sleep 3000\n");
    const std::string program = ReadFile(In("dll_quor.exe"));
    auto process = platform::StartPackage(In("dll_quor.exe"));
    ASSERT_NE(process, nullptr);
    ASSERT_FALSE(process->WaitForEnd(200ms));

    const fs::path source = platform::WriteTemporaryFile(programDirectory.path(), ".dll_quor.exe.", AsBytes("new"));
    EXPECT_THROW(platform::ReplaceFileAtomically(source, In("dll_quor.exe")), platform::PlatformError);
    EXPECT_EQ(ReadFile(In("dll_quor.exe")), program);

    bool ended = false;
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->WaitForEnd(100ms);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace quorw::install::test::windows
