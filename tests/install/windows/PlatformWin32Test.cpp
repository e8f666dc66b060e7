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

// A view of the string's own bytes, so the text must outlive the span.
std::span<const std::byte> asBytes(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

DWORD attributesOf(const fs::path& path)
{
    // INVALID_FILE_ATTRIBUTES when the path does not exist, as in the NoOldFile case.
    return GetFileAttributesW(path.c_str());
}

class Win32Platform : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    fs::path in(const fs::path& name) const { return programDirectory.path() / name; }
};

// --- replacing a file ---------------------------------------------------------

struct ReplacementCase {
    const char* name;
    std::function<void(const fs::path&)> prepareTarget;
    bool replaced;
};

// Lets gtest print a case by its name rather than by its raw bytes.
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
    // Every parameter starts from an empty directory of its own, so cases never see each other's
    // files.
    const fs::path target = programDirectory.path() / "Ledger.exe";
    GetParam().prepareTarget(target);
    // Recorded so that a refused replacement can be shown to leave the attributes exactly as they
    // were.
    const DWORD attributesBefore = attributesOf(target);

    const fs::path source =
        platform::writeTemporaryFile(programDirectory.path(), ".Ledger.exe.", asBytes("new"));
    // The temporary file is made beside the target, in the directory it was given.
    EXPECT_EQ(source.parent_path(), programDirectory.path());

    if (GetParam().replaced) {
        platform::replaceFileAtomically(source, target);
        EXPECT_EQ(readFile(target), "new");
        // Holds for HiddenOldFile too: the new file does not take on the hidden bit.
        EXPECT_EQ(attributesOf(target) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u)
            << "no attribute of the old file is carried over";
        // On success the temporary file has been moved into place, not copied.
        EXPECT_FALSE(fs::exists(source));
    } else {
        // On refusal nothing moves: the target keeps its attributes and content, and the source
        // keeps its bytes.
        EXPECT_THROW(platform::replaceFileAtomically(source, target), platform::PlatformError);
        EXPECT_EQ(attributesOf(target), attributesBefore);
        // A directory target has no content to read, so only its attributes are compared.
        if (!fs::is_directory(target)) {
            EXPECT_EQ(readFile(target), "old");
        }
        EXPECT_EQ(readFile(source), "new");
    }
}

// Four cases, named after their name field. The first two must be replaced; the read-only file and
// the directory must be refused.
INSTANTIATE_TEST_SUITE_P(
    Win32, Replacement,
    ::testing::Values(
        ReplacementCase{"NoOldFile", [](const fs::path&) {}, true},
        ReplacementCase{"HiddenOldFile",
                        [](const fs::path& t) {
                            writeFile(t, "old");
                            SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_HIDDEN);
                        },
                        true},
        // Windows refuses this by itself; wine would not, without the check.
        ReplacementCase{"ReadOnlyOldFile",
                        [](const fs::path& t) {
                            writeFile(t, "old");
                            SetFileAttributesW(t.c_str(), FILE_ATTRIBUTE_READONLY);
                        },
                        false},
        ReplacementCase{"DirectoryAtTarget", [](const fs::path& t) { fs::create_directory(t); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file held open with no sharing by another process cannot be replaced, and the error text must
// contain the target's file name.
TEST_F(Win32Platform, FileHeldWithoutSharingIsNotReplacedAndTheErrorNamesIt)
{
    writeFile(in("Ledger.exe"), "old");
    FileHeldByAnotherProcess holder(in("Ledger.exe"));
    ASSERT_TRUE(holder.holding());

    const fs::path source = platform::writeTemporaryFile(programDirectory.path(), ".Ledger.exe.", asBytes("new"));
    try {
        platform::replaceFileAtomically(source, in("Ledger.exe"));
        ADD_FAILURE() << "a held file was replaced";
    } catch (const platform::PlatformError& error) {
        EXPECT_NE(std::string(error.what()).find("Ledger.exe"), std::string::npos) << error.what();
    }
    EXPECT_EQ(readFile(source), "new");
    // The holder is still alive here, so even a plain removal fails.
    EXPECT_FALSE(platform::removeFile(in("Ledger.exe"))) << "the holder keeps the file";
}

TEST_F(Win32Platform, TemporaryFileHoldsEveryByteUnderANewName)
{
    // 3 MiB plus 7 bytes leaves a partial final chunk for any power-of-two buffer size. Each byte
    // is i*131 mod 251, which differs from its neighbour and repeats every 251 bytes, so a
    // dropped, doubled or shifted chunk changes the content.
    std::string big(3 * 1024 * 1024 + 7, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 131 % 251);

    const fs::path first = platform::writeTemporaryFile(programDirectory.path(), ".Ledger.exe.", asBytes(big));
    // An empty write still creates a file, and a second call with the same prefix gets a different
    // name.
    const fs::path second = platform::writeTemporaryFile(programDirectory.path(), ".Ledger.exe.", asBytes(""));
    EXPECT_NE(first, second);
    EXPECT_EQ(readFile(first), big);
    EXPECT_EQ(fs::file_size(second), 0u);
    // rfind at position 0 is a starts-with test: the name begins with the prefix it was given.
    EXPECT_EQ(first.filename().wstring().rfind(L".Ledger.exe.", 0), 0u);
}

TEST_F(Win32Platform, TemporaryFileInAMissingFolderThrowsAndLeavesNothing)
{
    EXPECT_THROW(platform::writeTemporaryFile(in("missing"), ".Ledger.exe.", asBytes("new")),
                 platform::PlatformError);
    // The failure leaves nothing behind in the program directory either.
    EXPECT_TRUE(programDirectory.entries().empty());
}

// --- files and folders ---------------------------------------------------------

TEST_F(Win32Platform, AttributeTestsTellFilesFromFolders)
{
    writeFile(in("Ledger.exe"), "x");
    fs::create_directory(in("rpt_quor"));

    EXPECT_TRUE(platform::fileExists(in("Ledger.exe")));
    EXPECT_FALSE(platform::fileExists(in("rpt_quor")));
    EXPECT_FALSE(platform::fileExists(in("missing")));
    EXPECT_TRUE(platform::directoryExists(in("rpt_quor")));
    EXPECT_FALSE(platform::directoryExists(in("Ledger.exe")));
    EXPECT_FALSE(platform::isLinkToDirectory(in("rpt_quor")));
    EXPECT_FALSE(platform::isLinkToDirectory(in("missing")));
    // The test expects the fixture's directory to be the current one, which the next test relies
    // on when it names a folder relatively.
    EXPECT_EQ(platform::currentDirectory(), programDirectory.path());
}

TEST_F(Win32Platform, ShellRemovesAFolderNamedRelativeToTheCurrentDirectory)
{
    writeFile(in("pay_fil/sub/f.txt"), "x");
    writeFile(in("pay_fil/hidden.txt"), "y");
    // A hidden file and a nested folder, so the removal must reach both.
    SetFileAttributesW(in("pay_fil/hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);

    EXPECT_TRUE(platform::deleteTree("pay_fil"));
    EXPECT_FALSE(fs::exists(in("pay_fil")));
}

TEST_F(Win32Platform, ShellRemovalStopsAtAFileHeldByAnotherProcess)
{
    writeFile(in("rpt_pay/held.rav"), "in use");
    {
        // Scoped so the holder lets go before the file is read back below.
        FileHeldByAnotherProcess holder(in("rpt_pay/held.rav"));
        ASSERT_TRUE(holder.holding());
        ShellDialogCloser closer;
        // The removal fails, and the shell's box naming the held file is answered by the closer.
        EXPECT_FALSE(platform::deleteTree(in("rpt_pay")));
        expectShellBoxes(closer, 1); // the shell names the file it could not remove
    }
    // The held file survives with its content.
    EXPECT_EQ(readFile(in("rpt_pay/held.rav")), "in use");
}

TEST_F(Win32Platform, MoveAndCopyReportTheirOutcome)
{
    writeFile(in("rpt_quor/Rv_Customer_Billing.rav"), "customer's");

    // The source is gone after a successful move, so the second move of the same name must report
    // false.
    EXPECT_TRUE(platform::moveFileOrFolder(in("rpt_quor"), in("rpt_quor_12.08.2026")));
    EXPECT_FALSE(platform::moveFileOrFolder(in("rpt_quor"), in("elsewhere")));
    writeFile(in("rpt_quor/Rv_Customer_Billing.rav"), "package's");

    // copyFileReplacing overwrites an existing destination, here bringing the customer's copy back
    // over the package's.
    EXPECT_TRUE(platform::copyFileReplacing(in("rpt_quor_12.08.2026/Rv_Customer_Billing.rav"),
                                            in("rpt_quor/Rv_Customer_Billing.rav")));
    EXPECT_EQ(readFile(in("rpt_quor/Rv_Customer_Billing.rav")), "customer's");
    // Fails for a missing source, and for a destination whose folder does not exist.
    EXPECT_FALSE(platform::copyFileReplacing(in("missing.rav"), in("rpt_quor/x.rav")));
    EXPECT_FALSE(platform::copyFileReplacing(in("rpt_quor/Rv_Customer_Billing.rav"), in("no_folder/x.rav")));
}

TEST(Win32ShortDate, IsTodayInTheUsersFormat)
{
    SYSTEMTIME today;
    GetLocalTime(&today);
    const std::string text = platform::shortDateText();
    // The year is checked modulo 100, so both a two-digit and a four-digit year in the user's
    // format match. A year ending in 07 gives "7", which both forms contain.
    EXPECT_NE(text.find(std::to_string(today.wYear % 100)), std::string::npos) << text;
    EXPECT_NE(text.find(std::to_string(today.wDay)), std::string::npos) << text;
    // Keeps the result to a short date; a long form with month names would usually exceed this.
    EXPECT_LE(text.size(), 20u) << text;
}

// --- starting a package ----------------------------------------------------------

TEST_F(Win32Platform, ShellStartsNothingThatIsNotAProgram)
{
    // Starts with the right two bytes but is not a program, next to an empty file and a missing
    // one. Each of the three fails and the shell shows one box for each.
    writeFile(in("rpt_pay.exe"), "MZ but not really a program");
    writeFile(in("empty.exe"), "");

    ShellDialogCloser closer;
    std::string reason;
    // Only this call asks for a reason, and the reason must name the file.
    EXPECT_EQ(platform::startPackage(in("rpt_pay.exe"), nullptr, &reason), nullptr);
    EXPECT_NE(reason.find("rpt_pay.exe"), std::string::npos) << reason;
    EXPECT_EQ(platform::startPackage(in("empty.exe")), nullptr);
    EXPECT_EQ(platform::startPackage(in("missing.exe")), nullptr);
    expectShellBoxes(closer, 3);
}

TEST_F(Win32Platform, PackageStartsUnderItsOwnerWindow)
{
    // The window whose handle the updater passes, so the shell's prompts
    // belong to it rather than stand behind it.
    // A message-only window: the tests run without a desktop.
    HWND owner = CreateWindowExW(0, L"STATIC", L"UpdateQUORw", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);
    fs::copy_file(helperProgram("TestPackage"), in("dll_quor.exe"));
    writeFile(in("test-package.txt"), "exit 0\n");
    // Installed before both starts, so both owner windows are recorded.
    ShellStartRecorder shell;

    auto process = platform::startPackage(in("dll_quor.exe"), owner);
    ASSERT_NE(process, nullptr);
    bool ended = false;
    // At most 200 passes of 100 ms, twenty seconds, for the package to run its single exit step.
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->waitForEnd(100ms);
    EXPECT_TRUE(ended);
    // The whole install passes its host's window on as well.
    FakeInstallHost host;
    host.owner = owner;
    EXPECT_EQ(install::RunPackageAndWait("dll_quor", host), install::RunOutcome::Ended);

    // One entry from startPackage and one from RunPackageAndWait, both carrying the same owner
    // window.
    EXPECT_EQ(shell.owners(), (std::vector<void*>{owner, owner}));
    DestroyWindow(owner);
}

TEST_F(Win32Platform, ExitCodeAndIdentityOfAStartedPackage)
{
    fs::copy_file(helperProgram("TestPackage"), in("dll_quor.exe"));
    // The sleep keeps the process alive long enough to be seen running and without an exit code
    // before it ends.
    writeFile(in("test-package.txt"), "sleep 300\nexit 259\n");

    auto process = platform::startPackage(in("dll_quor.exe"));
    ASSERT_NE(process, nullptr);
    const auto identity = process->identity();
    ASSERT_TRUE(identity.has_value());
    EXPECT_TRUE(platform::processIsRunning(*identity));
    EXPECT_EQ(process->exitCode(), std::nullopt) << "not before it has ended";
    bool ended = false;
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->waitForEnd(100ms);
    ASSERT_TRUE(ended);
    EXPECT_EQ(process->exitCode(), 259u);
    EXPECT_FALSE(platform::processIsRunning(*identity));
    // The identity includes the start time, so the same process id with a different start time
    // does not count as running.
    EXPECT_FALSE(platform::processIsRunning({identity->id, identity->startTime + 1}));
}

TEST_F(Win32Platform, LockIsHeldByOneHandleAtATime)
{
    const fs::path lockFile = in("UpdateQUORw.lock");
    auto first = platform::tryLockFile(lockFile);
    ASSERT_NE(first, nullptr);
    // While the first handle lives, a second try gets nothing rather than waiting.
    EXPECT_EQ(platform::tryLockFile(lockFile), nullptr);
    first.reset();
    // Releasing the first handle makes the lock available again.
    EXPECT_NE(platform::tryLockFile(lockFile), nullptr);
    // A missing folder is an error, not just a lock that could not be taken.
    EXPECT_THROW(platform::tryLockFile(in("missing/UpdateQUORw.lock")), platform::PlatformError);
}

TEST_F(Win32Platform, TemporaryFileTruncatesAppendsAndGoesUnlessKept)
{
    fs::path kept;
    {
        auto file = platform::TemporaryFile::create(programDirectory.path(), ".Ledger.exe.~UpdateQUORw-");
        file->write(asBytes("stale"));
        // Truncation drops "stale", so the kept file holds only what was written after it.
        file->truncate();
        file->write(asBytes("new"));
        file->commit();
        kept = file->path();
        // Without keep, the file is removed when its owner goes out of scope, as with dropped
        // below.
        file->keep();
    }
    EXPECT_EQ(readFile(kept), "new");
    {
        auto dropped = platform::TemporaryFile::create(programDirectory.path(), ".Ledger.exe.~UpdateQUORw-");
        dropped->write(asBytes("half"));
    }
    // Only the kept file remains; the dropped one, with its half-written content, is gone.
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{kept.filename().string()});

    platform::appendToFile(in("UpdateQUORw.log"), asBytes("one\n"));
    platform::appendToFile(in("UpdateQUORw.log"), asBytes("two\n"));
    EXPECT_EQ(readFile(in("UpdateQUORw.log")), "one\ntwo\n");
    // Two appends of four bytes each make eight bytes.
    EXPECT_EQ(platform::fileSize(in("UpdateQUORw.log")), 8u);
}

TEST_F(Win32Platform, RunningProgramFileCannotBeReplaced)
{
    fs::copy_file(helperProgram("TestPackage"), in("dll_quor.exe"));
    writeFile(in("test-package.txt"), "sleep 3000\n");
    const std::string program = readFile(in("dll_quor.exe"));
    auto process = platform::startPackage(in("dll_quor.exe"));
    ASSERT_NE(process, nullptr);
    // The package must still be running here, or the replacement below would face no running
    // program.
    ASSERT_FALSE(process->waitForEnd(200ms));

    const fs::path source = platform::writeTemporaryFile(programDirectory.path(), ".dll_quor.exe.", asBytes("new"));
    EXPECT_THROW(platform::replaceFileAtomically(source, in("dll_quor.exe")), platform::PlatformError);
    // The refused replacement leaves the program file byte for byte as it was.
    EXPECT_EQ(readFile(in("dll_quor.exe")), program);

    bool ended = false;
    // Waits out the three-second sleep, at most twenty seconds, so the program file is free before
    // the directory is removed.
    for (int pass = 0; pass < 200 && !ended; ++pass)
        ended = process->waitForEnd(100ms);
    EXPECT_TRUE(ended);
}

} // namespace
} // namespace quorw::install::test::windows
