/*
 * Checks the package table three ways: its entries, in order, against kExpected; lookup of each
 * expected key through FindPackage; and failed lookups for keys that differ from a real key by
 * case, whitespace, prefix, suffix, separator or an embedded NUL. kExpected supplies both the
 * order and each key's kind and completion-message flag, so a package that is added or moved must
 * be changed there at the same position.
 */
#include "install/PackageTable.h"

#include <gtest/gtest.h>

#include <string>

namespace quorw::install {
namespace {

using enum InstallKind;

// One row the table must hold; the target file name is not listed because it is derived from the
// key, "\\" + key + ".exe".
struct ExpectedEntry {
    const char* key;
    InstallKind kind;
    bool showsCompletionMessage;
};

// The table as the suite ships it, in lookup order.
const ExpectedEntry kExpected[] = {
    {"Field_sales", PlainReplacement, false},
    {"Insight", PlainReplacement, true},
    {"Customers", PlainReplacement, true},
    {"Ledger", PlainReplacement, true},
    {"Treasury", PlainReplacement, true},
    {"Suppliers", PlainReplacement, true},
    {"Assets", PlainReplacement, true},
    {"Catalogs", PlainReplacement, true},
    {"VehicleFleet", PlainReplacement, true},
    {"Till", PlainReplacement, true},
    {"Costing", PlainReplacement, true},
    {"DataIntake", PlainReplacement, true},
    {"Manufacturing", PlainReplacement, true},
    {"Payroll", PlainReplacement, true},
    {"Maintenance", PlainReplacement, true},
    {"Inventory", PlainReplacement, true},
    {"AdminKit", PlainReplacement, true},
    {"rpt_quor", SelfExtractingWithReportCarryOver, true},
    {"rpt_pay", SelfExtractingAfterFolderRemoval, true},
    {"pay_fil", SelfExtractingAfterFolderRemoval, true},
    {"dll_quor", SelfExtracting, true},
    {"pg_dump", PlainReplacement, true},
    {"pg_restore", PlainReplacement, true},
};

// Entries are compared by index, so swapping two rows fails even when the set is unchanged; the
// size is asserted first so the loop never reads past kExpected.
TEST(PackageTable, HoldsTheTwentyThreePackagesInOrder)
{
    const auto table = packageTable();
    ASSERT_EQ(table.size(), std::size(kExpected));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpected[i].key);
        EXPECT_EQ(table[i].key, kExpected[i].key);
        // For example, key "Ledger" must give the target "\\Ledger.exe", with the leading
        // backslash.
        EXPECT_EQ(table[i].targetFileName, "\\" + std::string(kExpected[i].key) + ".exe");
        EXPECT_EQ(table[i].kind, kExpected[i].kind);
        EXPECT_EQ(table[i].showsCompletionMessage, kExpected[i].showsCompletionMessage);
    }
}

// Lookup must land on the entry with that very key and kind, not merely on some non-null entry;
// the ASSERT stops a null entry from being dereferenced.
TEST(PackageTable, FindsEveryKeyAtItsOwnEntry)
{
    for (const ExpectedEntry& expected : kExpected) {
        SCOPED_TRACE(expected.key);
        const PackageEntry* entry = FindPackage(expected.key);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->key, expected.key);
        EXPECT_EQ(entry->kind, expected.kind);
    }
}

TEST(PackageTable, FindsNothingForKeysThatOnlyLookAlike)
{
    using namespace std::string_view_literals;
    // Every key here is one edit away from a real key, and the empty key is included; none may
    // match.
    const std::string_view mismatches[] = {
        "ledger", "LEDGER", " Ledger", "Ledger ", "Ledger\t", "", "Ledger.exe", "\\Ledger",
        "Led", "Ledgers", "RPT_QUOR", "pg-dump", "NewModule2027",
        "Ledger\0"sv, // an embedded NUL must not end the comparison early
    };
    for (const std::string_view key : mismatches) {
        SCOPED_TRACE("key '" + std::string(key) + "'");
        EXPECT_EQ(FindPackage(key), nullptr);
    }
}

} // namespace
} // namespace quorw::install
