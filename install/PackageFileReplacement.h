#pragma once

#include "install/InstallHost.h"
#include "install/PackageSource.h"

#include <cstddef>
#include <span>
#include <string_view>

namespace quorw::install {

// Writes the package that `source` delivers to the program directory under
// `targetFileName` (a package entry's name, "\Ledger.exe") in place of the
// file that is there. The bytes go into a temporary file beside the target as
// they arrive, on a thread of its own, while the window's events are handled;
// once the source has checked them, the file takes the target's place in one
// step. The old file stays whole until then. When anything fails, or the host
// asks to close (the delivery then stops after the slice in hand), the old
// file is left as it was, no temporary file remains, and the source's or the
// system's error is thrown (DownloadCancelled for a close).
void ReplacePackageFile(std::string_view targetFileName, PackageSource& source, InstallHost& host);

// The same for a package already in memory.
void ReplacePackageFile(std::string_view targetFileName,
                        std::span<const std::byte> package, InstallHost& host);

} // namespace quorw::install
