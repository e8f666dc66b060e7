/*
 * Holds the fixed list of packages the updater knows: each entry gives the file name, how the
 * package is installed and whether a single-row run shows a completion message. FindPackage
 * searches the list in order by exact key.
 */
#include "install/PackageTable.h"

#include <algorithm>
#include <array>

namespace quorw::install {

namespace {

using enum InstallKind;

// Each targetFileName is "\\" + key + ".exe". ReplacePackageFile strips the leading separator to
// write the file, and runPackage starts key + ".exe", so both must name the same file. All keys
// differ, so the lookup order never chooses between entries. Only Field_sales has
// showsCompletionMessage false.
constexpr std::array<PackageEntry, 23> kPackages{{
    {"Field_sales", "\\Field_sales.exe", PlainReplacement, false},
    {"Insight", "\\Insight.exe", PlainReplacement, true},
    {"Customers", "\\Customers.exe", PlainReplacement, true},
    {"Ledger", "\\Ledger.exe", PlainReplacement, true},
    {"Treasury", "\\Treasury.exe", PlainReplacement, true},
    {"Suppliers", "\\Suppliers.exe", PlainReplacement, true},
    {"Assets", "\\Assets.exe", PlainReplacement, true},
    {"Catalogs", "\\Catalogs.exe", PlainReplacement, true},
    {"VehicleFleet", "\\VehicleFleet.exe", PlainReplacement, true},
    {"Till", "\\Till.exe", PlainReplacement, true},
    {"Costing", "\\Costing.exe", PlainReplacement, true},
    {"DataIntake", "\\DataIntake.exe", PlainReplacement, true},
    {"Manufacturing", "\\Manufacturing.exe", PlainReplacement, true},
    {"Payroll", "\\Payroll.exe", PlainReplacement, true},
    {"Maintenance", "\\Maintenance.exe", PlainReplacement, true},
    {"Inventory", "\\Inventory.exe", PlainReplacement, true},
    {"AdminKit", "\\AdminKit.exe", PlainReplacement, true},
    {"rpt_quor", "\\rpt_quor.exe", SelfExtractingWithReportCarryOver, true},
    {"rpt_pay", "\\rpt_pay.exe", SelfExtractingAfterFolderRemoval, true},
    {"pay_fil", "\\pay_fil.exe", SelfExtractingAfterFolderRemoval, true},
    {"dll_quor", "\\dll_quor.exe", SelfExtracting, true},
    {"pg_dump", "\\pg_dump.exe", PlainReplacement, true},
    {"pg_restore", "\\pg_restore.exe", PlainReplacement, true},
}};

} // namespace

std::span<const PackageEntry> packageTable()
{
    return kPackages;
}

const PackageEntry* FindPackage(std::string_view key)
{
    // A linear search compared by PackageEntry::key; "ledger" finds nothing.
    const auto found = std::ranges::find(kPackages, key, &PackageEntry::key);
    return found == kPackages.end() ? nullptr : &*found;
}

} // namespace quorw::install
