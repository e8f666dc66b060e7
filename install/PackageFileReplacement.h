#pragma once

#include "InstallHost.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace quorw::install {

// Writes `package` to the program directory under `targetFileName` (a package
// entry's name, "\Ledger.exe") in place of the file that is there. The old
// file stays whole until the new one is complete on disk, and then the new one
// takes its place in one step; when anything fails the old file is left as it
// was, no temporary file remains, and PlatformError is thrown. The window's
// events are handled while the bytes are written.
void ReplacePackageFile(std::string_view targetFileName,
                        std::span<const std::byte> package, InstallHost& host);

} // namespace quorw::install
