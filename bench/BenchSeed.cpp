// Makes the bench databases on the server the PG* environment names: random,
// incompressible packages of every bench size stored uncompressed, one
// compressible package stored compressed as the server does by default, and a
// catalogue of every package key with many versions and small payloads.

#include "bench/BenchDatabases.h"
#include "bench/BenchPq.h"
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

using bench::pq::Connection;
using bench::pq::connectTo;
using bench::pq::exec;
using bench::pq::Result;

// Uncompressed makes the ver column's storage external, while Default leaves the server's storage
// choice.
enum class Storage { Uncompressed, Default };

// Same layout as the vendor's table. Random bytes defeat compression, so the
// packages of random bytes are stored without it.
void createVerTable(PGconn* connection, Storage storage)
{
    // The primary key allows one row per key and timestamp.
    exec(connection, "create table ver (aplicatie text not null, data_ver timestamp not null, "
                     "modificari text, ver bytea, primary key (aplicatie, data_ver))");
    if (storage == Storage::Uncompressed)
        exec(connection, "alter table ver alter column ver set storage external");
}

// Fills 8 bytes from each 64-bit generator word, then takes the low byte of a fresh word for each
// remaining byte. For size 10, one word fills bytes 0 to 7, and two more words give bytes 8 and 9.
// The same seed always gives the same bytes.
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

// Text-like lines with numbers that do not repeat: pglz keeps about a third.
std::vector<char> compressibleBytes(std::size_t size)
{
    std::vector<char> bytes;
    bytes.reserve(size + 128);
    // A fixed start state and xorshift steps make the same bytes on every run.
    std::uint64_t state = 88172645463325252ull;
    char line[128];
    while (bytes.size() < size) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        // Each line begins with its own byte offset, so no two lines are identical.
        const int n = std::snprintf(line, sizeof line, "%08llu;client %05llu;sold %llu units;ok\n",
                                    static_cast<unsigned long long>(bytes.size()),
                                    static_cast<unsigned long long>(state % 100000),
                                    static_cast<unsigned long long>(state % 997));
        bytes.insert(bytes.end(), line, line + n);
    }
    // Any line is under 128 bytes, so the reserve covers the last line's overshoot, which resize
    // then cuts off.
    bytes.resize(size);
    return bytes;
}

void insertPackage(PGconn* connection, const bench::BenchPackage& package, const std::vector<char>& bytes)
{
    const std::string key(package.key);
    const std::string timestamp(bench::kPackageTimestamp);
    const std::string notes = "bench package of " + std::to_string(package.megabytes) + " MB";
    // The first three parameters go as text and the package as binary with its length. 1023 MB is
    // 1,072,693,248 bytes, which still fits the int length.
    exec(connection, "insert into ver (aplicatie, data_ver, modificari, ver) values ($1, $2, $3, $4)",
         {key.c_str(), timestamp.c_str(), notes.c_str(), bytes.data()}, {0, 0, 0, static_cast<int>(bytes.size())},
         {0, 0, 0, 1});
    // Reads back the stored size in whole megabytes (>> 20) and the compression method, shown as
    // "none" when the server reports null.
    const Result stored = exec(connection,
                               "select pg_column_size(ver) >> 20, "
                               "       coalesce(pg_column_compression(ver), 'none') "
                               "from ver where aplicatie = $1",
                               {key.c_str()});
    std::printf("seeded %s: %zu MB, stored in %s MB, compression %s\n", key.c_str(), package.megabytes,
                PQgetvalue(stored.get(), 0, 0), PQgetvalue(stored.get(), 0, 1));
}

void seedPackages()
{
    const Connection connection = connectTo(bench::kPackagesDatabase);
    createVerTable(connection.get(), Storage::Uncompressed);
    // The four packages get seeds 7, 8, 9 and 10 in table order.
    std::uint64_t seed = 7;
    for (const bench::BenchPackage& package : bench::kBenchPackages)
        insertPackage(connection.get(), package, randomBytes(package.bytes(), seed++));
    // Vacuum and analyze run once, after all packages are in.
    exec(connection.get(), "vacuum analyze ver");
}

void seedCompressedPackage()
{
    const Connection connection = connectTo(bench::kCompressedDatabase);
    createVerTable(connection.get(), Storage::Default);
    // Throws std::invalid_argument if the compressed package's key is not a bench package.
    const bench::BenchPackage& package = bench::findBenchPackage(bench::kCompressedPackageKey);
    insertPackage(connection.get(), package, compressibleBytes(package.bytes()));
    exec(connection.get(), "vacuum analyze ver");
}

// Builds a text array literal of every package table key in table order; keys A and B give
// {"A","B"}. A comma is written only after the opening brace already has company.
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
    createVerTable(connection.get(), Storage::Default);
    const std::string keys = keysAsArrayText();
    const std::string versions = std::to_string(bench::kCatalogueVersionsPerKey);
    // The insert crosses every key with n from 1 to 2000. Times step by 61 minutes, plus n % 997
    // microseconds so the fractions vary; n = 1 gives 2012-01-01 01:01:00.000001. The payload is
    // the 16-byte MD5 digest of the key followed by n.
    exec(connection.get(),
         "insert into ver (aplicatie, data_ver, modificari, ver) "
         "select key, timestamp '2012-01-01' + n * interval '61 minutes' "
         "         + (n % 997) * interval '1 microsecond', "
         "       'Versiunea ' || n, decode(md5(key || n), 'hex') "
         "from unnest($1::text[]) as key, generate_series(1, $2::int) as n",
         {keys.c_str(), versions.c_str()});
    exec(connection.get(), "vacuum analyze ver");
    std::printf("seeded the catalogue: %zu keys x %s versions\n", install::packageTable().size(),
                versions.c_str());
}

} // namespace

int main()
{
    try {
        // The drops and creates run from the postgres database, because a connected database
        // cannot be dropped.
        const Connection server = connectTo("postgres");
        for (const std::string_view database :
             {bench::kPackagesDatabase, bench::kCompressedDatabase, bench::kCatalogueDatabase}) {
            const std::string name(database);
            // Each run drops and recreates all three databases, so seeding always starts from
            // empty ones.
            exec(server.get(), "drop database if exists " + name);
            exec(server.get(), "create database " + name);
        }
        seedPackages();
        seedCompressedPackage();
        seedCatalogue();
    } catch (const std::exception& error) {
        // Any failure, whether connecting, a statement or an unknown key, prints its message and
        // exits with 1.
        std::fprintf(stderr, "bench_seed: %s\n", error.what());
        return 1;
    }
    return 0;
}
