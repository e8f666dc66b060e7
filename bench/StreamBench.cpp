// The streamed download alone, without the install around it, for looking
// into its parts: both ways the server may store a package, uncompressed out
// of line (bench_packages) and compressed (bench_packages_compressed, the
// default storage with compressible data), as bench_seed makes them.
//
//     bench_stream stream DATABASE KEY FILE [SLICE_BYTES]
//                                           PackageDownload into FILE, fsync at the end
//     bench_stream cancel DATABASE KEY FILE SECONDS
//                                           cancel() after SECONDS: how long until
//                                           deliver() has returned
//     bench_stream naive DATABASE KEY [SLICE_BYTES]
//                                           the same slices cut from the stored value
//                                           itself, without decompressing it once first
//     bench_stream explain DATABASE KEY     the plans of both slicing statements
//
// The server comes from the PG* environment (pg_virtualenv sets it); PGHOST
// and PGPORT may point at bench_slow_link instead.

#include "bench/BenchDatabases.h"
#include "bench/BenchPq.h"
#include "bench/ProcessMeasures.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/PackageDownload.h"

#include <QCoreApplication>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace quorw;

const std::string kTimestamp(bench::kPackageTimestamp);

using bench::pq::Connection;
using bench::pq::connectTo;
using bench::pq::exec;
using bench::pq::Result;

// The temporary file beside the target, as the install writes it.
class FileSink final : public install::PackageSink {
public:
    explicit FileSink(const char* path) : fd_(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
    {
        if (fd_ < 0)
            throw std::runtime_error(std::string(path) + ": " + std::strerror(errno));
        lastWrite_ = bench::wallSeconds();
    }
    ~FileSink() override { close(fd_); }

    void write(std::span<const std::byte> bytes) override
    {
        const char* next = reinterpret_cast<const char*>(bytes.data());
        std::size_t left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(fd_, next, left);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                throw std::runtime_error(std::string("write: ") + std::strerror(errno));
            next += written;
            left -= static_cast<std::size_t>(written);
        }
        writtenInAll += bytes.size();
        const double now = bench::wallSeconds();
        longestGap = std::max(longestGap, now - lastWrite_);
        lastWrite_ = now;
    }
    void restart() override
    {
        if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0)
            throw std::runtime_error(std::string("truncate: ") + std::strerror(errno));
        ++restarts;
    }
    void finish()
    {
        if (fsync(fd_) != 0)
            throw std::runtime_error(std::string("fsync: ") + std::strerror(errno));
    }

    std::uint64_t writtenInAll = 0;
    int restarts = 0;
    double longestGap = 0; // the longest time the progress did not move

private:
    int fd_;
    double lastWrite_ = 0;
};

int stream(const std::string& database, const std::string& key, const char* file, std::uint32_t sliceBytes)
{
    catalogue::PackageDownloadOptions options;
    options.sliceBytes = sliceBytes;
    catalogue::PackageDownload download(bench::settingsFromEnvironment(database), QString::fromStdString(key),
                                        catalogue::Timestamp::fromServerText(kTimestamp), options);
    const long idleKb = bench::readResidentMemory().currentKb;
    const double start = bench::wallSeconds();
    FileSink sink(file);
    download.deliver(sink);
    sink.finish();
    const double seconds = bench::wallSeconds() - start;
    const long peakKb = bench::readResidentMemory().peakKb;

    bench::report("seconds", seconds);
    bench::report("bytes", double(download.totalBytes()));
    bench::report("bytes_written_in_all", double(sink.writtenInAll));
    bench::report("restarts", sink.restarts);
    bench::report("longest_gap_seconds", sink.longestGap);
    bench::report("peak_above_idle_mb", double(peakKb - idleKb) / 1024.0);
    std::printf("sha256=%s\n", download.sha256Hex().c_str());
    return 0;
}

// Closing the window during a fetch: cancel() from another thread, then the
// time until deliver() has given the thread back.
int cancel(const std::string& database, const std::string& key, const char* file, double afterSeconds)
{
    catalogue::PackageDownload download(bench::settingsFromEnvironment(database), QString::fromStdString(key),
                                        catalogue::Timestamp::fromServerText(kTimestamp));
    FileSink sink(file);
    std::atomic<double> cancelledAt{0};
    std::thread canceller([&] {
        std::this_thread::sleep_for(std::chrono::duration<double>(afterSeconds));
        cancelledAt = bench::wallSeconds();
        download.cancel();
    });
    bool cancelled = false;
    try {
        download.deliver(sink);
    } catch (const install::DownloadCancelled&) {
        cancelled = true;
    }
    const double returnedAt = bench::wallSeconds();
    canceller.join();
    if (!cancelled)
        throw std::runtime_error("the package arrived whole before the cancel");
    bench::report("cancel_to_return_seconds", returnedAt - cancelledAt);
    bench::report("bytes_before_cancel", double(download.receivedBytes()));
    return 0;
}

std::string withoutCursor(const QString& declare)
{
    const std::string sql = declare.toStdString();
    return sql.substr(sql.find("select "));
}

// Every slice taken from the stored value itself: for a compressed value the
// server decompresses it from its start again for each slice.
int naive(const std::string& database, const std::string& key, std::uint32_t sliceBytes)
{
    const Connection connection = connectTo(database);
    const std::string slice = std::to_string(sliceBytes);
    const double start = bench::wallSeconds();
    exec(connection.get(), catalogue::kPackageSnapshotSql.toStdString());
    exec(connection.get(), catalogue::kPackageSlicesCursorSql.toStdString(),
         {key.c_str(), kTimestamp.c_str(), "1", slice.c_str()});
    double bytes = 0;
    for (;;) {
        const Result rows = exec(connection.get(), catalogue::kPackageFetchSql.toStdString(), {}, {}, {}, 1);
        if (PQntuples(rows.get()) == 0)
            break;
        for (int r = 0; r < PQntuples(rows.get()); ++r)
            bytes += PQgetlength(rows.get(), r, 1);
    }
    bench::report("seconds", bench::wallSeconds() - start);
    bench::report("bytes", bytes);
    return 0;
}

int explain(const std::string& database, const std::string& key)
{
    const Connection connection = connectTo(database);
    for (const QString* declare : {&catalogue::kPackageSlicesCursorSql, &catalogue::kCompressedPackageSlicesCursorSql}) {
        const Result plan = exec(connection.get(), "explain (verbose, costs off) " + withoutCursor(*declare),
                                 {key.c_str(), kTimestamp.c_str(), "1", "1048576"});
        for (int r = 0; r < PQntuples(plan.get()); ++r)
            std::printf("%s\n", PQgetvalue(plan.get(), r, 0));
        std::printf("\n");
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if ((args.size() == 4 || args.size() == 5) && args[0] == "stream")
            return stream(args[1], args[2], argv[4], args.size() == 5 ? std::stoul(args[4]) : 1u << 20);
        if (args.size() == 5 && args[0] == "cancel")
            return cancel(args[1], args[2], argv[4], std::stod(args[4]));
        if ((args.size() == 3 || args.size() == 4) && args[0] == "naive")
            return naive(args[1], args[2], args.size() == 4 ? std::stoul(args[3]) : 1u << 20);
        if (args.size() == 3 && args[0] == "explain")
            return explain(args[1], args[2]);
    } catch (const install::PackageNotDelivered& error) {
        std::fprintf(stderr, "bench_stream: %s\n", error.userMessage().c_str());
        return 1;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_stream: %s\n", error.what());
        return 1;
    }
    std::fprintf(stderr, "usage: see the head of bench/StreamBench.cpp\n");
    return 2;
}
