#pragma once

#include "catalogue/PgConnection.h"
#include "catalogue/PublicKeyRing.h"
#include "catalogue/Sha256.h"
#include "catalogue/SigningKeyFile.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

namespace quorw::catalogue {

// publish found the version already in ver; nothing was written.
class VersionExists : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The vendor's side of signed packages: new versions go into ver with their
// ver_sig row, and versions already in ver get signed. Table ver_sig is made
// when it is missing (which needs the right to create tables). Throws
// CatalogueError with the server's text.
class PackagePublisher {
public:
    PackagePublisher(PgConnection& connection, SigningKey key);

    struct Published {
        std::string dataVerText;
        std::uint64_t size = 0;
        Sha256Digest sha256{};
    };

    // Inserts the version and its signature in one transaction. `at` is any
    // timestamp text the server reads; none means the transaction's start,
    // to the microsecond. Throws VersionExists.
    Published publish(const std::string& aplicatie, std::span<const std::byte> package,
                      const std::optional<std::string>& notes, const std::optional<std::string>& at);

    enum class Outcome { Signed, Replaced, Kept, NotSigned };
    struct SignedVersion {
        std::string aplicatie;
        std::string dataVerText;
        Outcome outcome = Outcome::NotSigned;
        std::string detail; // the key of a kept or replaced signature, why one was not signed
    };

    // Signs every version of ver (no `aplicatie`), every version of one key,
    // or one version, from the bytes ver holds now. A version that already
    // has a signature keeps it unless `replace`. Each version is committed on
    // its own, so a stopped run keeps what it did. Returns how many matched.
    int sign(const std::optional<std::string>& aplicatie, const std::optional<std::string>& at, bool replace,
             const std::function<void(const SignedVersion&)>& report);

private:
    void ensureSignatureTable();

    PgConnection& connection_;
    SigningKey key_;
};

struct VerifiedVersion {
    enum class Status { Valid, Missing, Invalid };
    std::string aplicatie;
    std::string dataVerText;
    Status status = Status::Missing;
    std::string detail; // the key of a valid signature, or what is wrong
};

// Checks every version of ver against its ver_sig row and `keys`, from the
// size and SHA-256 the server computes. Returns how many versions it checked.
int verifyCatalogue(PgConnection& connection, const PublicKeyRing& keys,
                    const std::function<void(const VerifiedVersion&)>& report);

} // namespace quorw::catalogue
