// The limit for an install: the same row fetched with libpq in binary format,
// written with plain write() and made durable with fsync(). Nothing else.
//
//     bench_install_limit KEY TIMESTAMP FILE [DATABASE]      default bench_packages

#include "ProcessMeasures.h"

#include <libpq-fe.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: bench_install_limit KEY TIMESTAMP FILE [DATABASE]\n");
        return 2;
    }
    // Host, port, user and password from the PG* environment, as psql takes them.
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {argc == 5 ? argv[4] : "bench_packages", nullptr};
    PGconn* connection = PQconnectdbParams(keys, values, 0);
    if (PQstatus(connection) != CONNECTION_OK) {
        std::fprintf(stderr, "bench_install_limit: %s", PQerrorMessage(connection));
        return 1;
    }

    const long idleKb = quorw::bench::ReadResidentMemory().currentKb;
    const double start = quorw::bench::WallSeconds();
    const char* parameters[] = {argv[1], argv[2]};
    PGresult* result = PQexecParams(connection,
                                    "select * from ver where aplicatie = $1 and data_ver = $2", 2,
                                    nullptr, parameters, nullptr, nullptr, 1);
    const int column = PQfnumber(result, "ver");
    if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1 || column < 0) {
        std::fprintf(stderr, "bench_install_limit: no package: %s", PQerrorMessage(connection));
        return 1;
    }
    const double fetched = quorw::bench::WallSeconds();
    const char* next = PQgetvalue(result, 0, column);
    std::size_t left = static_cast<std::size_t>(PQgetlength(result, 0, column));
    const int fd = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::fprintf(stderr, "bench_install_limit: %s: %s\n", argv[3], std::strerror(errno));
        return 1;
    }
    while (left > 0) {
        const ssize_t written = write(fd, next, left);
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            std::fprintf(stderr, "bench_install_limit: write: %s\n", std::strerror(errno));
            return 1;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    if (fsync(fd) != 0 || close(fd) != 0) {
        std::fprintf(stderr, "bench_install_limit: fsync: %s\n", std::strerror(errno));
        return 1;
    }
    const double seconds = quorw::bench::WallSeconds() - start;
    const long peakKb = quorw::bench::ReadResidentMemory().peakKb;
    PQclear(result);
    PQfinish(connection);

    quorw::bench::Report("seconds", seconds);
    quorw::bench::Report("fetch_seconds", fetched - start);
    quorw::bench::Report("peak_above_idle_mb", double(peakKb - idleKb) / 1024.0);
    return 0;
}
