#pragma once

#include <string>
#include <string_view>

namespace quorw::install {

// One version of the catalogue: its package key and its timestamp as
// "YYYY-MM-DD HH:MM:SS.ffffff" (always six digits of fraction).
struct PackageVersion {
    std::string key;
    std::string time;
};

// The server's text of a timestamp ("2017-03-08 10:15:30", "...30.5") with
// its fraction written out to six digits. Text of another shape comes back
// unchanged.
std::string canonicalVersionTime(std::string_view serverText);

// A version time as ISO 8601, "T" in place of the blank:
// "2017-03-08 10:15:30.000000" gives "2017-03-08T10:15:30.000000".
std::string isoVersionTime(std::string_view versionTime);

} // namespace quorw::install
