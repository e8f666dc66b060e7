#pragma once

#include <string>
#include <string_view>

namespace quorw::install {

// Every temporary file the updater makes is named
//     "." + stem + ".~UpdateQUORw-" + 16 hex digits + ".tmp"
// (".Ledger.exe.~UpdateQUORw-00001a2b0000003c.tmp"), so that start-up can
// remove those that a killed install left behind and never anything else.

// The part of the name before the hex digits, as platform::TemporaryFile wants it.
std::string temporaryNamePrefix(std::string_view stem);

// True exactly for names made from temporaryNamePrefix by the platform layer.
bool isTemporaryName(std::string_view fileName);

} // namespace quorw::install
