#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>

namespace quorw::catalogue {

using Sha256Digest = std::array<std::byte, 32>;

// SHA-256 fed piece by piece, as a package arrives (OpenSSL's EVP, which uses
// the processor's SHA instructions where it has them).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(std::span<const std::byte> bytes);
    // The digest of everything added since construction or the last reset().
    Sha256Digest finish();
    // The digest of what was added so far; adding goes on from there.
    Sha256Digest digestSoFar() const;
    void reset();

    static Sha256Digest of(std::span<const std::byte> bytes);
    static std::string hex(const Sha256Digest& digest); // 64 lower-case digits

private:
    struct Context;
    std::unique_ptr<Context> context_;
};

} // namespace quorw::catalogue
