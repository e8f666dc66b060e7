/*
 * Wraps an OpenSSL EVP_PKEY holding an Ed25519 private key, which can be generated, built from a
 * 32-byte seed, or read from unencrypted PEM. The key can be written back as PEM, can give its raw
 * 32-byte public key, and signs messages into 64-byte signatures. Verification is a free function
 * that rebuilds a public EVP_PKEY from the raw bytes on each call. Copies of Ed25519SecretKey
 * share one reference-counted EVP_PKEY, and each copy's deleter drops one reference. The strict
 * base64 helpers accept only text that re-encodes to exactly itself.
 */
#include "catalogue/Ed25519.h"

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace quorw::catalogue {

namespace {

// These deleters let std::unique_ptr release OpenSSL objects on every path out of a function,
// including the throws made by fail.
struct MdContextFree {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using MdContext = std::unique_ptr<EVP_MD_CTX, MdContextFree>;

struct PkeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};

struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using Bio = std::unique_ptr<BIO, BioFree>;

const unsigned char* bytesOf(std::span<const std::byte> bytes)
{
    return reinterpret_cast<const unsigned char*>(bytes.data());
}

// Every OpenSSL failure that is not a bad input becomes a std::runtime_error whose message starts
// with "Ed25519: ".
[[noreturn]] void fail(const char* what) { throw std::runtime_error(std::string("Ed25519: ") + what); }

// A PEM file is never asked for a pass phrase on the terminal: an encrypted
// key simply does not read.
int noPassphrase(char*, int, int, void*) { return 0; }

} // namespace

void Ed25519SecretKey::Free::operator()(evp_pkey_st* key) const { EVP_PKEY_free(key); }

Ed25519SecretKey::Ed25519SecretKey(evp_pkey_st* key) : key_(key) {}
Ed25519SecretKey::~Ed25519SecretKey() = default;
// The new object adopts the same pointer and takes one more reference, so the count matches the
// number of owners.
Ed25519SecretKey::Ed25519SecretKey(const Ed25519SecretKey& other) : key_(other.key_.get())
{
    if (key_)
        EVP_PKEY_up_ref(key_.get());
}

// The reference is taken before reset frees the old key. If both objects already share the key,
// its count goes 2 → 3 → 2 and the key is never freed while it is in use.
Ed25519SecretKey& Ed25519SecretKey::operator=(const Ed25519SecretKey& other)
{
    if (this != &other) {
        if (other.key_)
            EVP_PKEY_up_ref(other.key_.get());
        key_.reset(other.key_.get());
    }
    return *this;
}

Ed25519SecretKey::Ed25519SecretKey(Ed25519SecretKey&&) noexcept = default;
Ed25519SecretKey& Ed25519SecretKey::operator=(Ed25519SecretKey&&) noexcept = default;

Ed25519SecretKey Ed25519SecretKey::generate()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        fail("key generation failed");
    return Ed25519SecretKey(key);
}

Ed25519SecretKey Ed25519SecretKey::fromSeed(std::span<const std::byte, 32> seed)
{
    // The seed is the raw private key, and OpenSSL derives the public half from it.
    EVP_PKEY* key = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, bytesOf(seed), seed.size());
    if (!key)
        fail("the seed does not make a key");
    return Ed25519SecretKey(key);
}

Ed25519SecretKey Ed25519SecretKey::fromPem(std::string_view pem)
{
    // The memory BIO reads the caller's text in place, so pem must outlive bio, which it does
    // within this call.
    Bio bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
    if (!bio)
        throw std::bad_alloc();
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassphrase, nullptr);
    if (!key)
        throw std::invalid_argument("no unencrypted PEM private key");
    // The key is wrapped before the type check, so a non-Ed25519 key is freed when the throw
    // leaves the function.
    Ed25519SecretKey secret(key);
    if (!EVP_PKEY_is_a(key, "ED25519"))
        throw std::invalid_argument("the private key is not an Ed25519 key");
    return secret;
}

std::string Ed25519SecretKey::toPem() const
{
    // Secure memory is wiped when it is freed.
    Bio bio(BIO_new(BIO_s_secmem()));
    if (!bio)
        throw std::bad_alloc();
    // No cipher is passed, so the output is an unencrypted PKCS#8 "PRIVATE KEY" block that fromPem
    // can read back.
    if (PEM_write_bio_PrivateKey(bio.get(), key_.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("the key cannot be written as PEM");
    char* data = nullptr;
    // data points into the BIO's buffer, so the text is copied into the std::string before bio is
    // freed.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

Ed25519PublicKey Ed25519SecretKey::publicKey() const
{
    Ed25519PublicKey key{};
    std::size_t length = key.size();
    // The call must succeed and must also fill exactly 32 bytes.
    if (EVP_PKEY_get_raw_public_key(key_.get(), reinterpret_cast<unsigned char*>(key.data()), &length) != 1
        || length != key.size())
        fail("no public key");
    return key;
}

Ed25519Signature Ed25519SecretKey::sign(std::span<const std::byte> message) const
{
    MdContext context(EVP_MD_CTX_new());
    Ed25519Signature signature{};
    std::size_t length = signature.size();
    // Ed25519 takes no separate digest, so the init passes a null digest and the message is signed
    // in a single EVP_DigestSign call.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          bytesOf(message), message.size())
               != 1
        || length != signature.size())
        fail("signing failed");
    return signature;
}

bool ed25519Verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                   std::span<const std::byte> signature)
{
    // A signature that is not 64 bytes is rejected before OpenSSL sees it.
    if (signature.size() != std::tuple_size_v<Ed25519Signature>)
        return false;
    std::unique_ptr<EVP_PKEY, PkeyFree> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytesOf(key), key.size()));
    if (!publicKey)
        return false; // not a point of the curve
    MdContext context(EVP_MD_CTX_new());
    if (!context)
        throw std::bad_alloc();
    // Failing to set up verification throws rather than returning false, so a broken environment
    // is not reported as a bad signature.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        fail("verification is not available");
    return EVP_DigestVerify(context.get(), bytesOf(signature), signature.size(), bytesOf(message),
                            message.size())
           == 1;
}

std::string toBase64(std::span<const std::byte> bytes)
{
    // The buffer holds 4 characters for every started group of 3 bytes, so 32 bytes need 4 × 11 =
    // 44 characters.
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytesOf(bytes),
                                       static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::vector<std::byte>> fromBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // At most two trailing '=' are counted. A '=' anywhere else fails the alphabet check below.
    while (padding < 2 && text[text.size() - 1 - padding] == '=')
        ++padding;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const char c = text[i];
        const bool alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                              || c == '+' || c == '/';
        if (!alphabet)
            return std::nullopt;
    }
    std::vector<std::byte> bytes(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes, so "AAE=" decodes to 3 bytes and dropping the
    // one padding byte leaves {0x00, 0x01}.
    bytes.resize(static_cast<std::size_t>(length) - padding);
    // Stray bits in the last digit would let two texts name the same key.
    if (toBase64(bytes) != text)
        return std::nullopt;
    return bytes;
}

// The span views the caller's characters without copying, so it is valid only while that text
// lives.
std::span<const std::byte> asBytes(std::string_view text)
{
    return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

} // namespace quorw::catalogue
