/*
 * Computes SHA-256 through OpenSSL's EVP digest interface, keeping one EVP context per object
 * behind a pointer to an incomplete type. The constructor allocates and initialises the context.
 * add feeds bytes in. finish produces the digest and re-initialises the context for the next
 * message, while digestSoFar finalises a copy so that the running hash carries on.
 */
#include "catalogue/Sha256.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace quorw::catalogue {

struct Sha256::Context {
    struct Free {
        void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
    };
    std::unique_ptr<EVP_MD_CTX, Free> md{EVP_MD_CTX_new()};
};

Sha256::Sha256() : context_(std::make_unique<Context>())
{
    // EVP_MD_CTX_new gives null when allocation fails, and that is reported as bad_alloc before
    // reset can use the context.
    if (!context_->md)
        throw std::bad_alloc();
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset()
{
    if (EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
}

void Sha256::add(std::span<const std::byte> bytes)
{
    // An empty span skips the OpenSSL call altogether.
    if (!bytes.empty() && EVP_DigestUpdate(context_->md.get(), bytes.data(), bytes.size()) != 1)
        throw std::runtime_error("SHA-256 failed");
}

Sha256Digest Sha256::finish()
{
    Sha256Digest digest{};
    unsigned length = 0;
    // The length check refuses any result other than the 32 bytes the array holds.
    if (EVP_DigestFinal_ex(context_->md.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != digest.size())
        throw std::runtime_error("SHA-256 failed");
    reset();
    return digest;
}

Sha256Digest Sha256::digestSoFar() const
{
    // Finalising a copy leaves context_ untouched, which lets this method be const.
    Context copy;
    if (!copy.md || EVP_MD_CTX_copy_ex(copy.md.get(), context_->md.get()) != 1)
        throw std::runtime_error("SHA-256 failed");
    Sha256Digest digest{};
    unsigned length = 0;
    if (EVP_DigestFinal_ex(copy.md.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1
        || length != digest.size())
        throw std::runtime_error("SHA-256 failed");
    return digest;
}

Sha256Digest Sha256::of(std::span<const std::byte> bytes)
{
    Sha256 hash;
    hash.add(bytes);
    return hash.finish();
}

std::string Sha256::hex(const Sha256Digest& digest)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    for (const std::byte b : digest) {
        const auto v = std::to_integer<unsigned>(b);
        // High nibble first, so the byte 0xA7 becomes "a7".
        text += kDigits[v >> 4];
        text += kDigits[v & 15];
    }
    return text;
}

} // namespace quorw::catalogue
