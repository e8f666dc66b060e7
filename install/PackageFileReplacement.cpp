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
std::string FileNameOf(std::string_view targetFileName)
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
    void Write(std::span<const std::byte> bytes) override { file_.Write(bytes); }
    void Restart() override { file_.Truncate(); }

private:
    platform::TemporaryFile& file_;
};

// Tells the host how far the delivery has come, at most every 100 ms, and
// passes a close request on to the source.
class DeliveryWatch {
public:
    DeliveryWatch(PackageSource& source, InstallHost& host) : source_(source), host_(host) {}

    void AfterEvents()
    {
        if (host_.Terminated())
            source_.Cancel();
        const auto now = Clock::now();
        if (now - lastReport_ < kProgressInterval)
            return;
        lastReport_ = now;
        host_.Progress(source_.ReceivedBytes(), source_.TotalBytes());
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
    const std::string fileName = FileNameOf(targetFileName);
    const platform::Path directory = platform::CurrentDirectory();
    const platform::Path target = directory / fileName;

    if (platform::IsLinkToDirectory(target))
        platform::RemoveDirectoryLink(target);
    if (platform::DirectoryExists(target))
        throw platform::PlatformError(platform::Utf8(target) + ": a folder stands at the package file's path");
    if (host.Terminated())
        throw DownloadCancelled();

    DeliveryWatch watch(source, host);
    host.Progress(0, source.TotalBytes());
    RunWhileHandlingEvents(
        host,
        [&] {
            // The old module's cached pages would otherwise sit beside the new
            // file's for the whole write; a large package then has to take
            // fresh memory, which is slow.
            platform::ReleaseCachedContents(target);
            const auto temporary =
                platform::TemporaryFile::Create(directory, TemporaryNamePrefix(fileName));
            TemporaryFileSink sink(*temporary);
            source.Deliver(sink);
            temporary->Commit();
            platform::ReplaceFileAtomically(temporary->path(), target);
            temporary->Keep();
        },
        [&] { watch.AfterEvents(); });
    host.Progress(source.ReceivedBytes(), source.TotalBytes());
    host.StepDone(InstallStep::PackageFileWritten);
}

void ReplacePackageFile(std::string_view targetFileName,
                        std::span<const std::byte> package, InstallHost& host)
{
    MemoryPackageSource source(package);
    ReplacePackageFile(targetFileName, source, host);
}

} // namespace quorw::install
