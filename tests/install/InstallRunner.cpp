// The updater's install path without its window, for tests that kill it at a
// named step and then start it again. It works in its current directory, the
// program directory, and talks to the test through a signal folder:
//   messages.txt  every message it shows, one a line
//   stopped       made when it has reached its stop point and waits to be killed
//   holding       made once it holds the program directory (hold)
//
//   InstallRunner SIGNALS start
//       claims the program directory as the updater does at start
//       (lock, stale temporary files, recovery); exits with the claim's code
//   InstallRunner SIGNALS hold
//       claims it and keeps it until killed
//   InstallRunner SIGNALS install KEY PACKAGE_FILE STOP_AT
//       claims it, then installs KEY from PACKAGE_FILE (single-row run);
//       STOP_AT is "none", "delivery" (half the bytes written) or the name
//       of an InstallStep ("FolderSetAside", "ReportCopyWritten", ...)
#include "install/InstallPackage.h"
#include "install/ProgramDirectoryClaim.h"
#include "tests/install/InstallTestSupport.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quorw::install;
using quorw::install::test::kTestVersionTime;
namespace fs = std::filesystem;

std::string_view stepName(InstallStep step)
{
    switch (step) {
    case InstallStep::PackageFileWritten: return "PackageFileWritten";
    case InstallStep::FolderRemoved: return "FolderRemoved";
    case InstallStep::FolderSetAside: return "FolderSetAside";
    case InstallStep::PackageStarted: return "PackageStarted";
    case InstallStep::PackageEnded: return "PackageEnded";
    case InstallStep::ReportCopyWritten: return "ReportCopyWritten";
    case InstallStep::ReportCarriedOver: return "ReportCarriedOver";
    }
    return "?";
}

void touch(const fs::path& file)
{
    std::ofstream(file, std::ios::binary) << "x";
}

// Waits to be killed; a test that never kills it must not leave it behind.
[[noreturn]] void waitForTheKill()
{
    std::this_thread::sleep_for(std::chrono::seconds(120));
    std::_Exit(99);
}

class RunnerHost final : public InstallHost {
public:
    RunnerHost(fs::path signals, std::string stopAt) : signals_(std::move(signals)), stopAt_(std::move(stopAt)) {}

    void ShowMessage(const std::string& utf8Text) override
    {
        std::ofstream(signals_ / "messages.txt", std::ios::binary | std::ios::app) << utf8Text << '\n';
    }
    void ProcessMessages() override {}
    bool Terminated() const override { return false; }
    void stepDone(InstallStep step) override
    {
        if (stepName(step) == stopAt_)
            stop();
    }

    [[noreturn]] void stop()
    {
        touch(signals_ / "stopped");
        waitForTheKill();
    }

    const fs::path& signals() const { return signals_; }

private:
    fs::path signals_;
    std::string stopAt_;
};

// The package, a slice at a time; "delivery" stops it half way.
class SlicedSource final : public PackageSource {
public:
    SlicedSource(std::vector<std::byte> bytes, RunnerHost& host, bool stopHalfWay)
        : bytes_(std::move(bytes)), host_(host), stopHalfWay_(stopHalfWay)
    {
    }

    void deliver(PackageSink& sink) override
    {
        constexpr std::size_t slice = 64 * 1024;
        for (std::size_t done = 0; done < bytes_.size(); done += slice) {
            if (stopHalfWay_ && done >= bytes_.size() / 2)
                host_.stop();
            sink.write(std::span(bytes_).subspan(done, std::min(slice, bytes_.size() - done)));
            received_ = std::min(done + slice, bytes_.size());
        }
    }
    std::uint64_t totalBytes() const noexcept override { return bytes_.size(); }
    std::uint64_t receivedBytes() const noexcept override { return received_; }
    void cancel() noexcept override {}
    std::string sha256Hex() const override { return std::string(64, 'a'); }

private:
    std::vector<std::byte> bytes_;
    RunnerHost& host_;
    bool stopHalfWay_;
    std::atomic<std::uint64_t> received_{0};
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string& command = args[1];
    RunnerHost host(args[0], command == "install" && args.size() == 5 ? args[4] : "none");

    const ProgramDirectoryClaim claim = ProgramDirectoryClaim::take(host);
    if (!claim.held())
        return claim.exitCode();
    if (command == "start")
        return 0;
    if (command == "hold") {
        touch(host.signals() / "holding");
        waitForTheKill();
    }
    if (command == "install" && args.size() == 5) {
        SlicedSource source(test::bytesOf(test::readFile(args[3])), host, args[4] == "delivery");
        InstallPackage({args[2], std::string(kTestVersionTime)}, RunMode::SingleRow, source, host);
        return 0;
    }
    return 2;
}
