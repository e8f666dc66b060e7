#pragma once

#include "install/PackageVersion.h"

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

// The command line prints a version time in its ISO form, a single word that
// can be typed back.
using install::isoVersionTime;

} // namespace quorw::app
