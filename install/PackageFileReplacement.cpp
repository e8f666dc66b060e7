#include "install/PackageFileReplacement.h"

#include "install/BackgroundWork.h"
#include "install/MemoryPackageSource.h"
#include "install/TemporaryNames.h"
#include "install/platform/Platform.h"

#include <chrono>
#include <string>

namespace quorw::install {

namespace {

constexpr std::chrono::milliseconds kProgressInterval{100};

// The table writes names as "\Ledger.exe"; the separator belongs to the
// directory, not to the name.
std::string fileNameOf(std::string_view targetFileName)
{
    while (!targetFileName.empty()
           && (targetFileName.front() == '\\' || targetFileName.front() == '/'))
        targetFileName.remove_prefix(1);
    if (targetFileName.empty())
        throw platform::PlatformError("package entry without a file name");
    return std::string(targetFileName);
}

class TemporaryFileSink final : public PackageSink {
public:
    explicit TemporaryFileSink(platform::TemporaryFile& file) : file_(file) {}
    void write(std::span<const std::byte> bytes) override { file_.write(bytes); }
    void restart() override { file_.truncate(); }

private:
    platform::TemporaryFile& file_;
};

// Tells the host how far the delivery has come, at most every 100 ms, and
// passes a close request on to the source.
class DeliveryWatch {
public:
    DeliveryWatch(PackageSource& source, InstallHost& host) : source_(source), host_(host) {}

    void afterEvents()
    {
        if (host_.Terminated())
            source_.cancel();
        const auto now = Clock::now();
        if (now - lastReport_ < kProgressInterval)
            return;
        lastReport_ = now;
        host_.progress(source_.receivedBytes(), source_.totalBytes());
    }

private:
    using Clock = std::chrono::steady_clock;
    PackageSource& source_;
    InstallHost& host_;
    Clock::time_point lastReport_ = Clock::now();
};

} // namespace

void ReplacePackageFile(std::string_view targetFileName, PackageSource& source, InstallHost& host)
{
    const std::string fileName = fileNameOf(targetFileName);
    const platform::Path directory = platform::currentDirectory();
    const platform::Path target = directory / fileName;

    if (platform::isLinkToDirectory(target))
        platform::removeDirectoryLink(target);
    if (platform::directoryExists(target))
        throw platform::PlatformError(platform::utf8(target) + ": a folder stands at the package file's path");
    if (host.Terminated())
        throw DownloadCancelled();

    DeliveryWatch watch(source, host);
    host.progress(0, source.totalBytes());
    runWhileHandlingEvents(
        host,
        [&] {
            // The old module's cached pages would otherwise sit beside the new
            // file's for the whole write; a large package then has to take
            // fresh memory, which is slow.
            platform::releaseCachedContents(target);
            const auto temporary =
                platform::TemporaryFile::create(directory, temporaryNamePrefix(fileName));
            TemporaryFileSink sink(*temporary);
            source.deliver(sink);
            temporary->commit();
            platform::replaceFileAtomically(temporary->path(), target);
            temporary->keep();
        },
        [&] { watch.afterEvents(); });
    host.progress(source.receivedBytes(), source.totalBytes());
    host.stepDone(InstallStep::PackageFileWritten);
}

void ReplacePackageFile(std::string_view targetFileName,
                        std::span<const std::byte> package, InstallHost& host)
{
    MemoryPackageSource source(package);
    ReplacePackageFile(targetFileName, source, host);
}

} // namespace quorw::install
