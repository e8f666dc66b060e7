/*
 * Checks ReplacePackageFile, which writes the given bytes to a path taken against the current
 * directory, with the fixture's TempProgramDirectory making that the program directory and a
 * FakeInstallHost collecting messages. Success must leave exactly the target with the new content
 * and show no message; a read-only file or a folder at the target makes it throw
 * platform::PlatformError and leaves things as they were. A 128 MiB write must let the host
 * process events while the target is only ever seen at its old size or its full new size.
 */
#include "install/PackageFileReplacement.h"
#include "install/platform/Platform.h"
#include "tests/install/InstallTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;

class PackageFileReplacement : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
    fs::path target() const { return programDirectory.path() / "Ledger.exe"; }
};

TEST_F(PackageFileReplacement, WritesTheBytesToTheTargetWithNothingElseLeft)
{
    struct Case {
        const char* name;
        std::optional<std::string> oldContent;
        std::string package;
    };
    const Case cases[] = {
        {"first install", std::nullopt, "MZ new build"},
        {"over a longer file", std::string(5000, 'o'), "MZ new"},
        {"over a shorter file", "MZ", std::string(70000, 'n')},
        {"0 bytes", "MZ old build", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so each starts from a missing target; remove does nothing
        // when there is none.
        fs::remove(target());
        if (c.oldContent)
            writeFile(target(), *c.oldContent);

        // The leading backslash names a file directly in the current directory, not an absolute
        // path.
        ReplacePackageFile("\\Ledger.exe", bytesOf(c.package), host);

        ASSERT_TRUE(fs::is_regular_file(target()));
        EXPECT_EQ(readFile(target()), c.package);
        // entries() leaves out the updater's bookkeeping, so this checks that no temporary file or
        // other leftover remains.
        EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
        EXPECT_TRUE(host.messages.empty());
    }
}

TEST_F(PackageFileReplacement, ReadsTheProgramDirectoryAtEachCall)
{
    const fs::path other = programDirectory.path() / "other";
    fs::create_directory(other);
    // The TempProgramDirectory destructor restores the directory that was current before the
    // fixture, so changing it here does not leak into other tests.
    fs::current_path(other);

    ReplacePackageFile("\\Ledger.exe", bytesOf("MZ"), host);

    EXPECT_EQ(readFile(other / "Ledger.exe"), "MZ");
    EXPECT_FALSE(fs::exists(target()));
}

TEST_F(PackageFileReplacement, ReadOnlyTargetRaisesAndStaysAsItWas)
{
    writeFile(target(), "MZ old build");
    fs::permissions(target(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    EXPECT_THROW(ReplacePackageFile("\\Ledger.exe", bytesOf("MZ new build"), host),
                 platform::PlatformError);

    EXPECT_EQ(readFile(target()), "MZ old build");
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

TEST_F(PackageFileReplacement, FolderAtTheTargetPathRaisesAndIsLeftAlone)
{
    // writeFile makes the missing parent folders, which turns the target path into a folder.
    writeFile(target() / "inside.txt", "kept");

    EXPECT_THROW(ReplacePackageFile("\\Ledger.exe", bytesOf("MZ new build"), host),
                 platform::PlatformError);

    EXPECT_TRUE(fs::is_directory(target()));
    EXPECT_EQ(readFile(target() / "inside.txt"), "kept");
    EXPECT_EQ(programDirectory.entries(), std::set<std::string>{"Ledger.exe"});
}

// A big package is written off the GUI thread; whenever the window gets to
// handle its events the target is the old file or the whole new one.
TEST_F(PackageFileReplacement, HandlesEventsDuringALongWriteAndNeverShowsAPartialFile)
{
    const std::string oldContent = "MZ old build";
    writeFile(target(), oldContent);
    // 128 << 20 is 134,217,728 bytes; every 4096th byte holds its block number cut to a byte
    // (offset 8192 holds 2), so a block written at the wrong place shows up in the comparison.
    std::vector<std::byte> package(std::size_t{128} << 20);
    for (std::size_t i = 0; i < package.size(); i += 4096)
        package[i] = static_cast<std::byte>(i >> 12);

    std::vector<std::uintmax_t> sizesSeen;
    host.onProcessMessages = [&] { sizesSeen.push_back(fs::file_size(target())); };

    ReplacePackageFile("\\Ledger.exe", package, host);

    EXPECT_GT(host.processMessagesCalls, 0);
    for (const std::uintmax_t size : sizesSeen)
        EXPECT_TRUE(size == oldContent.size() || size == package.size()) << size;
    EXPECT_EQ(fs::file_size(target()), package.size());
    const std::string written = readFile(target());
    // The sizes were found equal above, so comparing over the written text covers the whole
    // package.
    EXPECT_TRUE(std::equal(written.begin(), written.end(),
                           reinterpret_cast<const char*>(package.data())));
}

} // namespace
} // namespace quorw::install
