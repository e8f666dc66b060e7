#pragma once

#include "install/platform/Platform.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::install {

// Files the updater keeps for itself (journal, installed versions) and the
// report file it carries over are replaced the way a package is: a temporary
// file beside the target, flushed to the disk, then renamed over it, so a
// kill at any moment leaves the old file or the new one, whole.

// Writes `bytes` to `file` that way. Throws platform::PlatformError.
void writeFileAtomically(const platform::Path& file, std::span<const std::byte> bytes);
void writeFileAtomically(const platform::Path& file, std::string_view text);

// Copies `from` over `to` that way; `beforeRename` runs once the copy is on
// the disk and before it takes its place. Throws platform::PlatformError.
void copyFileAtomically(const platform::Path& from, const platform::Path& to,
                        const std::function<void()>& beforeRename = {});

// Reads such a file whole; nothing when it is larger than `largest` bytes, as
// no file of ours is. Throws platform::PlatformError.
std::optional<std::string> readSmallFile(const platform::Path& file, std::size_t largest);

// The lines of such a file's text, without their line breaks; nothing when
// the last one has none, as in a file cut short.
std::optional<std::vector<std::string_view>> linesOf(std::string_view text);

} // namespace quorw::install
