#pragma once

#include <span>
#include <string_view>

namespace quorw::install {

enum class InstallKind {
    PlainReplacement,
    SelfExtracting,
    SelfExtractingAfterFolderRemoval,
    SelfExtractingWithReportCarryOver,
};

struct PackageEntry {
    std::string_view key;
    std::string_view targetFileName; // "\" + key + ".exe"
    InstallKind kind;
    bool showsCompletionMessage; // single-row runs only
};

// The packages this updater installs, in lookup order.
std::span<const PackageEntry> packageTable();

// Exact, case-sensitive lookup; nullptr for a key no entry has.
const PackageEntry* FindPackage(std::string_view key);

} // namespace quorw::install
