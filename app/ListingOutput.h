#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace quorw::app {

// A listed version with the version of its key installed here.
struct ListingLine {
    QString key;
    std::string versionTime;                // "YYYY-MM-DD HH:MM:SS.ffffff"
    std::optional<std::string> installed;   // nullopt: unknown
};

// One line per row: the key in a column as wide as the longest, the
// version's time and the installed one ("-" when unknown), times written
// YYYY-MM-DDTHH:MM:SS.ffffff. UTF-8.
std::string listingText(const std::vector<ListingLine>& lines);

// [{"aplicatie": KEY, "data_ver": TIME, "instalat": TIME or null}, ...] and a
// line end. UTF-8.
std::string listingJson(const std::vector<ListingLine>& lines);

} // namespace quorw::app
