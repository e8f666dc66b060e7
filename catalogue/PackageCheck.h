#pragma once

#include "catalogue/PgConnection.h"
#include "catalogue/Sha256.h"

#include <cstdint>
#include <string>

namespace quorw::catalogue {

// What arrived of one version, for the checks it must pass before it is
// installed.
struct ReceivedPackage {
    std::string key;         // aplicatie, UTF-8
    std::string dataVerText; // "YYYY-MM-DD HH:MM:SS.ffffff", always six fraction digits
    std::uint64_t size = 0;
    Sha256Digest sha256{};
};

class PackageCheck {
public:
    virtual ~PackageCheck() = default;

    // Runs on the download's own connection, inside its read-only snapshot,
    // after the last byte has arrived. Throws SignatureError with the reason
    // when the package must not be installed, CatalogueError when the
    // catalogue cannot be read.
    virtual void check(PgConnection& connection, const ReceivedPackage& package) const = 0;
};

} // namespace quorw::catalogue
