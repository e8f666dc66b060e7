#include "InstallPackage.h"
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorw::install {
namespace {

using namespace test;
using Messages = std::vector<std::string>;

const std::string kCompletion(kCompletionMessage);
const std::string kInUse(kInUseMessage);

class InstallPackageTest : public ::testing::Test {
protected:
    TempProgramDirectory programDirectory;
    FakeInstallHost host;
};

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
        host.messages.clear();
        const fs::path target = programDirectory.path() / (std::string(c.key) + ".exe");
        WriteFile(target, "MZ old");

        Install(c.key, c.mode, Bytes("MZ new"), host);

        EXPECT_EQ(ReadFile(target), "MZ new");
        EXPECT_EQ(host.messages, c.expected);
    }
}

TEST_F(InstallPackageTest, UnknownKeysWriteAndShowNothing)
{
    for (const char* key : {"ledger", " Ledger", "", "NewModule2027", "../Ledger"}) {
        SCOPED_TRACE(key);
        Install(key, RunMode::SingleRow, Bytes("MZ new"), host);
    }
    EXPECT_TRUE(programDirectory.Entries().empty());
    EXPECT_TRUE(host.messages.empty());
}

// The failed write is reported with the in-use message in place of the
// completion message, and the run goes on (no exception leaves).
TEST_F(InstallPackageTest, FailedWriteShowsOnlyTheInUseMessage)
{
    for (const RunMode mode : {RunMode::SingleRow, RunMode::SelectAll}) {
        host.messages.clear();
        WriteFile(programDirectory.path() / "Ledger.exe" / "inside.txt", "kept");

        EXPECT_NO_THROW(Install("Ledger", mode, Bytes("MZ new"), host));

        EXPECT_EQ(host.messages, Messages{kInUse});
        EXPECT_EQ(ReadFile(programDirectory.path() / "Ledger.exe" / "inside.txt"), "kept");
    }
}

} // namespace
} // namespace quorw::install
