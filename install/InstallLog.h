#pragma once

#include "install/platform/Platform.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorw::install {

inline constexpr std::string_view kInstallLogFileName = "UpdateQUORw.log";
inline constexpr std::string_view kRotatedInstallLogFileName = "UpdateQUORw.log.1";

// One install attempt, as the log keeps it.
struct InstallLogEntry {
    std::chrono::system_clock::time_point time = std::chrono::system_clock::now();
    std::string key;
    std::string versionTime; // "YYYY-MM-DD HH:MM:SS.ffffff"
    std::uint64_t bytes = 0;
    std::string sha256Hex;
    std::string result; // "installed", "refused" or "failed"
    std::string reason; // the system's or the catalogue's own words; "" when none
    std::optional<std::uint32_t> exitCode;
    std::int64_t milliseconds = 0;
};

// The install log of a program directory, UpdateQUORw.log: one JSON object a
// line, each appended and flushed to the disk on its own. Once the file has
// passed 10 MB it becomes UpdateQUORw.log.1, replacing the one before.
class InstallLog {
public:
    static constexpr std::uint64_t kRotationBytes = std::uint64_t{10} << 20;

    explicit InstallLog(const platform::Path& programDirectory);

    // Throws platform::PlatformError when the line cannot be written.
    void append(const InstallLogEntry& entry) const;

    const platform::Path& path() const noexcept { return path_; }

private:
    platform::Path path_;
    platform::Path rotatedPath_;
};

// The line append() writes for `entry`, without its line break.
std::string installLogLine(const InstallLogEntry& entry, std::string_view user, std::string_view host);

// `time` in local time, ISO 8601 with the offset from UTC:
// "2026-12-12T18:08:42.123+02:00".
std::string localTimeText(std::chrono::system_clock::time_point time);

} // namespace quorw::install
