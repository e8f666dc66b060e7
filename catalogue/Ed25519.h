#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct evp_pkey_st;

namespace quorw::catalogue {

using Ed25519PublicKey = std::array<std::byte, 32>;
using Ed25519Signature = std::array<std::byte, 64>;

// A vendor's signing key (OpenSSL's Ed25519). It never leaves the object
// except as PEM text for its own file.
class Ed25519SecretKey {
public:
    static Ed25519SecretKey generate();
    // The 32-byte seed that RFC 8032 derives the key pair from.
    static Ed25519SecretKey fromSeed(std::span<const std::byte, 32> seed);
    // PKCS#8 "PRIVATE KEY" PEM, as `openssl genpkey -algorithm ed25519`
    // writes it; text around the PEM block is ignored. Throws
    // std::invalid_argument when it holds no Ed25519 private key.
    static Ed25519SecretKey fromPem(std::string_view pem);

    ~Ed25519SecretKey();
    // Copies share the one immutable key.
    Ed25519SecretKey(const Ed25519SecretKey& other);
    Ed25519SecretKey& operator=(const Ed25519SecretKey& other);
    Ed25519SecretKey(Ed25519SecretKey&&) noexcept;
    Ed25519SecretKey& operator=(Ed25519SecretKey&&) noexcept;

    std::string toPem() const;
    Ed25519PublicKey publicKey() const;
    Ed25519Signature sign(std::span<const std::byte> message) const;

private:
    struct Free { void operator()(evp_pkey_st* key) const; };
    explicit Ed25519SecretKey(evp_pkey_st* key);
    std::unique_ptr<evp_pkey_st, Free> key_;
};

// False for any signature that does not hold, whatever its length.
bool ed25519Verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                   std::span<const std::byte> signature);

// Standard base64 with padding.
std::string toBase64(std::span<const std::byte> bytes);
// Only the canonical standard-base64 text of some bytes decodes: no blanks,
// no missing padding, no stray bits.
std::optional<std::vector<std::byte>> fromBase64(std::string_view text);

std::span<const std::byte> asBytes(std::string_view text);

} // namespace quorw::catalogue
