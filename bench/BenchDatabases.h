#pragma once

#include "catalogue/CatalogueSettings.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace quorw::bench {

// The big packages live in a database of their own, so that the listing
// measurements run on a catalogue of ordinary size: random bytes stored
// uncompressed, each version signed by the bench's vendor key.
inline constexpr std::string_view kPackagesDatabase = "bench_packages";
// The compressible package, stored as the server stores it by default:
// compressed.
inline constexpr std::string_view kCompressedDatabase = "bench_packages_compressed";
inline constexpr std::string_view kCatalogueDatabase = "bench_catalogue";

struct BenchPackage {
    std::string_view key; // a plain replacement in the package table
    std::size_t megabytes;

    std::size_t bytes() const { return megabytes << 20; }
};

// AdminKit is the first row of the window's listing, which a window opens on.
inline constexpr std::array<BenchPackage, 4> kBenchPackages{{
    {"Ledger", 16},
    {"Payroll", 64},
    {"Inventory", 256},
    {"AdminKit", 1023}, // 1 GB: a bytea holds at most 1 GB less a few bytes
}};
// The package of the compressed database.
inline constexpr std::string_view kCompressedPackageKey = "Inventory";

// Every bench package carries this version timestamp.
inline constexpr std::string_view kPackageTimestamp = "2026-03-08 10:15:30.123456";

inline constexpr int kCatalogueVersionsPerKey = 2000;
// The key whose history the listing measurement opens.
inline constexpr std::string_view kHistoryKey = "Ledger";

// The server the PG* environment names (pg_virtualenv sets it), database `database`.
catalogue::CatalogueSettings settingsFromEnvironment(std::string_view database);

// Throws std::invalid_argument for a key that is not a bench package.
const BenchPackage& findBenchPackage(std::string_view key);

} // namespace quorw::bench
