#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quorw::app {

// A version's timestamp as an administrator types it: "2026-03-08
// 10:15:30.123456", with "T" in place of the blank, and with a fraction of
// up to six digits or none. Returns it as the install core writes versions,
// "YYYY-MM-DD HH:MM:SS.ffffff"; nullopt for text of another shape or a date
// or time that does not exist.
std::optional<std::string> versionTimeFromUserText(std::string_view text);

// A version time with "T" between date and time (ISO 8601), the form the
// command line prints, so that a printed version is a single word and can be
// typed back.
std::string isoVersionTime(std::string_view versionTime);

} // namespace quorw::app
