#pragma once

#include "install/PackageVersion.h"
#include "install/platform/Platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorw::install {

inline constexpr std::string_view kInstalledVersionsFileName = "UpdateQUORw.installed";

struct InstalledVersion {
    PackageVersion version; // key and "YYYY-MM-DD HH:MM:SS.ffffff"
    std::string sha256Hex;  // "" when the source did not know it
};

// Which version of each package this updater last installed into a program
// directory, kept in a small file there. A missing or damaged file means
// "unknown" for every package, never an error.
class InstalledVersions {
public:
    // Never throws: what cannot be read is unknown.
    static InstalledVersions load(const platform::Path& programDirectory);

    // nullptr when the version of `key` is unknown.
    const InstalledVersion* find(std::string_view key) const;
    const std::vector<InstalledVersion>& all() const noexcept { return versions_; }

    void set(InstalledVersion installed);

    // Written atomically (temporary file, flush, rename). Throws
    // platform::PlatformError; the file is then as it was.
    void save(const platform::Path& programDirectory) const;

private:
    std::vector<InstalledVersion> versions_;
};

// Records `installed` for its key in the program directory's file.
void recordInstalledVersion(const platform::Path& programDirectory, InstalledVersion installed);

} // namespace quorw::install
