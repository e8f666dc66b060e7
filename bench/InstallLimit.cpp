// The physical cost of a correct install, nothing of ours in between: the
// row fetched with libpq in binary format, written to a new temporary file
// beside the target, flushed, renamed over the target, and the directory
// flushed so the rename survives a power cut. The old file's cached pages are
// dropped first, as ours does: on a virtual machine a large write into
// memory the guest has not used yet costs several times the write itself
// (256 MB: about 2 s instead of 0.4 s here), and a limit must not pay that
// when ours does not.
//
//     bench_install_limit KEY TIMESTAMP PROGRAM_DIRECTORY [DATABASE]   default bench_packages

#include "bench/ProcessMeasures.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const std::string& what, const char* reason)
{
    std::fprintf(stderr, "bench_install_limit: %s: %s\n", what.c_str(), reason);
    std::exit(1);
}

void writeAll(int fd, const char* next, std::size_t left, const std::string& path)
{
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            fail(path, written < 0 ? std::strerror(errno) : "nothing written");
        next += written;
        left -= static_cast<std::size_t>(written);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bench_install_limit KEY TIMESTAMP PROGRAM_DIRECTORY [DATABASE]\n");
        return 2;
    }
    const std::string directory = argv[3];
    const std::string target = directory + "/" + argv[1] + ".exe";
    std::string temporary = directory + "/." + argv[1] + ".exe.XXXXXX";

    // Host, port, user and password from the PG* environment, as psql takes them.
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {argc == 5 ? argv[4] : "bench_packages", nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 0);
    if (PQstatus(connection) != CONNECTION_OK)
        fail("connect", PQerrorMessage(connection));

    const long idleKb = quorw::bench::readResidentMemory().currentKb;
    const double start = quorw::bench::wallSeconds();
    const char* parameters[] = {argv[1], argv[2]};
    PGresult* result = PQexecParams(connection,
                                    "select * from ver where aplicatie = $1 and data_ver = $2", 2,
                                    nullptr, parameters, nullptr, nullptr, 1);
    const int column = PQfnumber(result, "ver");
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1 || column < 0)
        fail("no package", PQerrorMessage(connection));
    const double fetched = quorw::bench::wallSeconds();

    if (const int old = open(target.c_str(), O_RDONLY | O_CLOEXEC); old >= 0) {
        posix_fadvise(old, 0, 0, POSIX_FADV_DONTNEED);
        close(old);
    }
    const int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        fail(temporary, std::strerror(errno));
    writeAll(fd, PQgetvalue(result, 0, column), static_cast<std::size_t>(PQgetlength(result, 0, column)),
             temporary);
    if (fsync(fd) != 0 || close(fd) != 0)
        fail(temporary, std::strerror(errno));
    if (rename(temporary.c_str(), target.c_str()) != 0)
        fail(target, std::strerror(errno));
    const int directoryFd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directoryFd < 0 || fsync(directoryFd) != 0 || close(directoryFd) != 0)
        fail(directory, std::strerror(errno));
    const double seconds = quorw::bench::wallSeconds() - start;
    const long peakKb = quorw::bench::readResidentMemory().peakKb;
    PQclear(result);
    PQfinish(connection);

    quorw::bench::report("seconds", seconds);
    quorw::bench::report("fetch_seconds", fetched - start);
    quorw::bench::report("peak_above_idle_mb", double(peakKb - idleKb) / 1024.0);
    return 0;
}
