// One install of a bench package through the Download button's own path:
// the binary download query, then the safe file replacement. Run once per
// process, so the peak memory belongs to this install alone.
//
//     bench_install KEY PROGRAM_DIRECTORY

#include "bench/BenchDatabases.h"
#include "bench/ProcessMeasures.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/PgConnection.h"
#include "catalogue/PgQuery.h"
#include "install/InstallHost.h"
#include "install/PackageFileReplacement.h"
#include "install/PackageTable.h"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

using namespace quorw;

// No window: nothing to keep alive, and a message means the install failed.
class BenchHost final : public install::InstallHost {
public:
    void ShowMessage(const std::string& utf8Text) override
    {
        throw std::runtime_error("the install showed: " + utf8Text);
    }
    void ProcessMessages() override {}
    bool Terminated() const override { return false; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_install KEY PROGRAM_DIRECTORY\n");
        return 2;
    }
    try {
        const bench::BenchPackage& package = bench::findBenchPackage(argv[1]);
        const install::PackageEntry* entry = install::FindPackage(package.key);
        if (!entry)
            throw std::runtime_error("not in the package table");
        std::filesystem::current_path(argv[2]);

        catalogue::PgConnection connection;
        connection.setSettings(bench::settingsFromEnvironment(bench::kPackagesDatabase));
        connection.connect();
        catalogue::PgQuery download(connection, catalogue::ResultFormat::Binary);
        download.setSql(catalogue::kDownloadSql);
        const catalogue::PgField ver(download, QStringLiteral("ver"));
        BenchHost host;

        const long idleKb = bench::readResidentMemory().currentKb;
        const double start = bench::wallSeconds();
        download.setParam(QStringLiteral("aplicatie"), QString::fromUtf8(argv[1]));
        download.setParam(QStringLiteral("data_ver"),
                          catalogue::Timestamp::fromServerText(std::string(bench::kPackageTimestamp)));
        download.open();
        const double fetched = bench::wallSeconds();
        install::ReplacePackageFile(entry->targetFileName, ver.asBytes(), host);
        const double seconds = bench::wallSeconds() - start;
        const long peakKb = bench::readResidentMemory().peakKb;

        const auto written = std::filesystem::file_size(std::filesystem::path(argv[2]) / (std::string(argv[1]) + ".exe"));
        if (written != package.megabytes << 20)
            throw std::runtime_error("wrote " + std::to_string(written) + " bytes");

        bench::report("seconds", seconds);
        bench::report("fetch_seconds", fetched - start);
        bench::report("peak_above_idle_mb", double(peakKb - idleKb) / 1024.0);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_install: %s\n", error.what());
        return 1;
    }
    return 0;
}
