// The parts of the platform layer that the standard library covers alike on
// every platform.
#include "install/platform/Platform.h"

#include <system_error>

namespace quorw::platform {

std::string utf8(const Path& path)
{
    // char8_t and char share a size, so copying the code units one by one gives the UTF-8 bytes
    // unchanged.
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

Path pathFromUtf8(std::string_view text)
{
    return Path(std::u8string(text.begin(), text.end()));
}

std::vector<Path> fileNamesIn(const Path& directory)
{
    std::vector<Path> names;
    std::error_code error;
    std::filesystem::directory_iterator entries(directory, error);
    // An error from opening or from increment ends the loop and is thrown below, so a partial
    // listing is never returned.
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::error_code typeError;
        // symlink_status does not follow links, so links are left out even when they point to
        // files. An entry whose type cannot be read is skipped rather than failing the listing.
        if (entries->symlink_status(typeError).type() == std::filesystem::file_type::regular)
            names.push_back(entries->path().filename());
    }
    if (error)
        throw PlatformError(utf8(directory) + ": " + error.message());
    return names;
}

Path writeTemporaryFile(const Path& directory, const std::string& namePrefix,
                        std::span<const std::byte> bytes)
{
    const auto file = TemporaryFile::create(directory, namePrefix);
    // 16 << 20 is 16 MiB per write call.
    constexpr std::size_t chunk = std::size_t{16} << 20;
    for (std::size_t done = 0; done < bytes.size(); done += chunk)
        file->write(bytes.subspan(done, std::min(chunk, bytes.size() - done)));
    file->commit();
    // This is reached only after commit succeeds. If writing or commit throws first, the file is
    // never marked to be kept.
    file->keep();
    return file->path();
}

} // namespace quorw::platform
