// Makes the two bench databases on the server the PG* environment names:
// random, incompressible packages of every bench size, and a catalogue of
// every package key with many versions and small payloads.

#include "bench/BenchDatabases.h"
#include "install/PackageTable.h"

#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace quorw;

struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, Finish>;

struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Clear>;

// The other PG* settings come from the environment, as for psql.
Connection connectTo(std::string_view database)
{
    const std::string name(database);
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {name.c_str(), nullptr};
    Connection connection(PQconnectdbParams(keys, values, 0));
    if (!connection || PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(connection ? PQerrorMessage(connection.get()) : "out of memory");
    return connection;
}

void check(PGconn* connection, const Result& result)
{
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection));
}

void exec(PGconn* connection, const char* sql)
{
    check(connection, Result(PQexec(connection, sql)));
}

// Same layout as the vendor's table; the packages column is stored without
// compression, which random bytes would defeat anyway.
void createVerTable(PGconn* connection)
{
    exec(connection,
         "create table ver (aplicatie text not null, data_ver timestamp not null, "
         "modificari text, ver bytea, primary key (aplicatie, data_ver));"
         "alter table ver alter column ver set storage external;");
}

std::vector<char> randomBytes(std::size_t size, std::uint64_t seed)
{
    std::vector<char> bytes(size);
    std::mt19937_64 generator(seed);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = generator();
        std::memcpy(bytes.data() + at, &word, 8);
    }
    for (; at < size; ++at)
        bytes[at] = static_cast<char>(generator());
    return bytes;
}

void seedPackages()
{
    const Connection connection = connectTo(bench::kPackagesDatabase);
    createVerTable(connection.get());
    std::uint64_t seed = 7;
    for (const bench::BenchPackage& package : bench::kBenchPackages) {
        const std::vector<char> bytes = randomBytes(package.megabytes << 20, seed++);
        const std::string key(package.key);
        const std::string timestamp(bench::kPackageTimestamp);
        const std::string notes = "bench package of " + std::to_string(package.megabytes) + " MB";
        const char* values[] = {key.c_str(), timestamp.c_str(), notes.c_str(), bytes.data()};
        const int lengths[] = {0, 0, 0, static_cast<int>(bytes.size())};
        const int formats[] = {0, 0, 0, 1};
        check(connection.get(),
              Result(PQexecParams(connection.get(),
                                  "insert into ver (aplicatie, data_ver, modificari, ver) "
                                  "values ($1, $2, $3, $4)",
                                  4, nullptr, values, lengths, formats, 0)));
        std::printf("seeded %s: %zu MB\n", key.c_str(), package.megabytes);
    }
    exec(connection.get(), "vacuum analyze ver");
}

std::string keysAsArrayText()
{
    std::string text = "{";
    for (const install::PackageEntry& entry : install::packageTable()) {
        if (text.size() > 1)
            text += ',';
        text += '"';
        text += entry.key;
        text += '"';
    }
    return text + "}";
}

void seedCatalogue()
{
    const Connection connection = connectTo(bench::kCatalogueDatabase);
    createVerTable(connection.get());
    const std::string keys = keysAsArrayText();
    const std::string versions = std::to_string(bench::kCatalogueVersionsPerKey);
    const char* values[] = {keys.c_str(), versions.c_str()};
    check(connection.get(),
          Result(PQexecParams(connection.get(),
                              "insert into ver (aplicatie, data_ver, modificari, ver) "
                              "select key, timestamp '2012-01-01' + n * interval '61 minutes' "
                              "         + (n % 997) * interval '1 microsecond', "
                              "       'Versiunea ' || n, decode(md5(key || n), 'hex') "
                              "from unnest($1::text[]) as key, generate_series(1, $2::int) as n",
                              2, nullptr, values, nullptr, nullptr, 0)));
    exec(connection.get(), "vacuum analyze ver");
    std::printf("seeded the catalogue: %zu keys x %s versions\n", install::packageTable().size(),
                versions.c_str());
}

} // namespace

int main()
{
    try {
        const Connection server = connectTo("postgres");
        for (const std::string_view database : {bench::kPackagesDatabase, bench::kCatalogueDatabase}) {
            const std::string name(database);
            exec(server.get(), ("drop database if exists " + name).c_str());
            exec(server.get(), ("create database " + name).c_str());
        }
        seedPackages();
        seedCatalogue();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_seed: %s\n", error.what());
        return 1;
    }
    return 0;
}
