// One install of a bench package as the Download button makes it: the
// version streamed from the catalogue on a connection of its own, checked
// against the vendor's keys when there are any, and put in place by the
// install core. Run once per process, so the peak memory belongs to this
// install alone.
//
//     bench_install [--public-keys ENTRIES] DATABASE KEY PROGRAM_DIRECTORY
//
// ENTRIES is a PublicKeys setting ("id:BASE64 ..."). The server comes from the
// PG* environment; PGHOST and PGPORT may point at bench_slow_link instead.
// Prints the install's time, its peak memory above idle and the longest time
// the bar did not move before the last byte had arrived.

#include "app/VersionInstaller.h"
#include "bench/BenchDatabases.h"
#include "bench/ProcessMeasures.h"
#include "catalogue/PublicKeyRing.h"
#include "install/InstallHost.h"
#include "install/InstallPackage.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace quorw;

// No window. The completion message is the one a successful single-row
// install shows; any other means the install failed.
class BenchHost final : public install::InstallHost {
public:
    void ShowMessage(const std::string& utf8Text) override
    {
        if (utf8Text != install::kCompletionMessage)
            shown += (shown.empty() ? "" : "; ") + utf8Text;
    }
    void ProcessMessages() override {}
    bool Terminated() const override { return false; }

    // The bar follows `received`: a call that changes it moves the bar.
    void progress(std::uint64_t received, std::uint64_t total) override
    {
        if (received == lastReceived_ || reachedEnd_)
            return;
        const double now = bench::wallSeconds();
        longestStill = std::max(longestStill, now - lastMove_);
        lastMove_ = now;
        lastReceived_ = received;
        reachedEnd_ = total > 0 && received >= total;
    }

    void start() { lastMove_ = bench::wallSeconds(); }
    bool reachedEnd() const { return reachedEnd_; }

    std::string shown;
    double longestStill = 0;

private:
    double lastMove_ = 0;
    std::uint64_t lastReceived_ = 0;
    bool reachedEnd_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    std::string publicKeys;
    if (argc == 6 && std::string(argv[1]) == "--public-keys") {
        publicKeys = argv[2];
        argv += 2;
        argc -= 2;
    }
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_install [--public-keys ENTRIES] DATABASE KEY PROGRAM_DIRECTORY\n");
        return 2;
    }
    try {
        const bench::BenchPackage& package = bench::findBenchPackage(argv[2]);
        const std::filesystem::path directory = std::filesystem::absolute(argv[3]);
        std::filesystem::current_path(directory);
        const app::VersionInstaller installer(bench::settingsFromEnvironment(argv[1]),
                                              catalogue::PublicKeyRing::parse(publicKeys));
        const auto dataVer = catalogue::Timestamp::fromServerText(std::string(bench::kPackageTimestamp));
        BenchHost host;

        const long idleKb = bench::readResidentMemory().currentKb;
        const double start = bench::wallSeconds();
        host.start();
        const install::InstallResult result =
            installer.install(QString::fromUtf8(argv[2]), dataVer, install::RunMode::SingleRow, host);
        const double seconds = bench::wallSeconds() - start;
        const long peakKb = bench::readResidentMemory().peakKb;

        if (result.status != install::InstallStatus::Installed)
            throw std::runtime_error("not installed: " + result.reason + "; shown: " + host.shown);
        if (!host.shown.empty())
            throw std::runtime_error("the install showed: " + host.shown);
        const auto written = std::filesystem::file_size(directory / (std::string(package.key) + ".exe"));
        if (written != package.bytes() || result.bytes != package.bytes())
            throw std::runtime_error("wrote " + std::to_string(written) + " bytes of "
                                     + std::to_string(package.bytes()));
        if (!host.reachedEnd())
            throw std::runtime_error("the bar never reached the package's size");

        bench::report("seconds", seconds);
        bench::report("peak_above_idle_mb", double(peakKb - idleKb) / 1024.0);
        bench::report("longest_still_seconds", host.longestStill);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_install: %s\n", error.what());
        return 1;
    }
    return 0;
}
