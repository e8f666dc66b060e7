#pragma once

#include "install/InstallHost.h"
#include "install/PackageSource.h"
#include "install/PackageVersion.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorw::install {

enum class RunMode { SingleRow, SelectAll };

inline constexpr std::string_view kCompletionMessage = "Download efectuat!";
inline constexpr std::string_view kInUseMessage =
    "Nu se poate face update. Aplicatia este utilizata de un alt utilizator! "
    "Trebuie ca toti utilizatorii sa iasa din aceasta aplicatie, apoi se reia "
    "procesul de update!";

enum class InstallStatus {
    Installed,
    NotInPackageTable, // nothing was fetched, written or shown
    Refused,           // the source refused the package (no package, bad signature)
    Failed,            // a download, a write or the package itself failed
    Cancelled,         // the host asked to close during the delivery
};

struct InstallResult {
    InstallStatus status = InstallStatus::Installed;
    // Why it was not installed, in the system's, the catalogue's or the
    // check's own words; for an installed package, what went wrong on the
    // side (a backup folder that could not be removed). "" when nothing did.
    std::string reason;
    std::optional<std::uint32_t> exitCode; // the self-extracting package's
    std::uint64_t bytes = 0;
    std::string sha256Hex;
};

// Installs one version into the program directory by the steps of its
// install kind, taking the package from `source`. A key the package table
// does not know is not fetched at all. What the user is told: the completion
// message in a single-row run of a package whose entry asks for it; the
// in-use message when a file cannot be written; the source's own message
// when it refuses or fails; the exit code of a self-extracting package that
// ended with one other than 0; nothing for a cancelled delivery. Every
// attempt at a known key is appended to the program directory's install log,
// and an installed one is recorded in its installed versions.
InstallResult InstallPackage(const PackageVersion& version, RunMode mode, PackageSource& source,
                             InstallHost& host);

} // namespace quorw::install
