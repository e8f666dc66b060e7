#include "PackageFileReplacement.h"

#include "BackgroundWork.h"
#include "platform/Platform.h"

#include <string>

namespace quorw::install {

namespace {

// The table writes names as "\Ledger.exe"; the separator belongs to the
// directory, not to the name.
std::string FileNameOf(std::string_view targetFileName)
{
    while (!targetFileName.empty()
           && (targetFileName.front() == '\\' || targetFileName.front() == '/'))
        targetFileName.remove_prefix(1);
    if (targetFileName.empty())
        throw platform::PlatformError("package entry without a file name");
    return std::string(targetFileName);
}

} // namespace

void ReplacePackageFile(std::string_view targetFileName,
                        std::span<const std::byte> package, InstallHost& host)
{
    const std::string fileName = FileNameOf(targetFileName);
    const platform::Path directory = platform::CurrentDirectory();
    const platform::Path target = directory / fileName;

    if (platform::IsLinkToDirectory(target))
        platform::RemoveDirectoryLink(target);
    if (platform::DirectoryExists(target))
        throw platform::PlatformError("a folder stands at the package file's path");

    RunWhileHandlingEvents(host, [&] {
        // The old module's cached pages would otherwise sit beside the new
        // file's for the whole write; a large package then has to take fresh
        // memory, which is slow.
        platform::ReleaseCachedContents(target);
        const platform::Path temporary =
            platform::WriteTemporaryFile(directory, "." + fileName + ".", package);
        try {
            platform::ReplaceFileAtomically(temporary, target);
        } catch (...) {
            platform::RemoveFile(temporary);
            throw;
        }
    });
}

} // namespace quorw::install
