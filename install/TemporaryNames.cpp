/*
 * Builds and recognises the updater's temporary file names and deletes those left in a directory,
 * so start-up removes leftovers without touching other files.
 */
#include "install/TemporaryNames.h"

#include <algorithm>

namespace quorw::install {

namespace {

constexpr std::string_view kMarker = ".~UpdateQUORw-";
constexpr std::string_view kEnding = ".tmp";
constexpr std::size_t kHexDigits = 16;

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

std::string temporaryNamePrefix(std::string_view stem)
{
    return "." + std::string(stem) + std::string(kMarker);
}

bool isTemporaryName(std::string_view name)
{
    // 14 marker characters + 16 hex digits + 4 for ".tmp" make 34, so with the leading dot and one
    // stem character a name needs at least 36.
    const std::size_t fixed = kMarker.size() + kHexDigits + kEnding.size();
    // A dot and a stem of at least one character come first.
    if (name.size() < 2 + fixed || name.front() != '.' || !name.ends_with(kEnding))
        return false;
    name.remove_suffix(kEnding.size());
    const std::string_view digits = name.substr(name.size() - kHexDigits);
    name.remove_suffix(kHexDigits);
    // Upper-case digits fail, so ".Ledger.exe.~UpdateQUORw-00001A2B0000003C.tmp" is kept.
    return name.ends_with(kMarker) && std::ranges::all_of(digits, isLowerHex);
}

std::vector<std::string> removeStaleTemporaryFiles(const platform::Path& directory)
{
    std::vector<std::string> failures;
    // Only plain files are listed, so a folder with such a name is never removed; a listing that
    // fails throws.
    for (const platform::Path& name : platform::fileNamesIn(directory)) {
        if (!isTemporaryName(platform::utf8(name)))
            continue;
        if (const platform::Status removed = platform::removeFile(directory / name); !removed)
            failures.push_back(removed.reason());
    }
    return failures;
}

} // namespace quorw::install
