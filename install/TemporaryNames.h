#pragma once

#include "install/platform/Platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorw::install {

// Every temporary file the updater makes is named
//     "." + stem + ".~UpdateQUORw-" + 16 hex digits + ".tmp"
// (".Ledger.exe.~UpdateQUORw-00001a2b0000003c.tmp"), so that start-up can
// remove those that a killed install left behind and never anything else.

// The part of the name before the hex digits, as platform::TemporaryFile wants it.
std::string temporaryNamePrefix(std::string_view stem);

// True exactly for names made from temporaryNamePrefix by the platform layer.
bool isTemporaryName(std::string_view fileName);

// Removes the temporary files of our own naming that killed installs left in
// `directory`, and nothing else. Gives the system's words for each one that
// could not be removed. Call only while holding the directory's lock.
std::vector<std::string> removeStaleTemporaryFiles(const platform::Path& directory);

} // namespace quorw::install
