/*
 * Builds the text a vendor key signs for one version, and decides whether a stored ver_sig row
 * vouches for a package. signatureProblem first checks the row's shape, then compares size and
 * digest with the package, and only then verifies the Ed25519 signature over signedMessage, so
 * each kind of failure gets its own reason. printable bounds any catalogue text that goes into
 * those reasons.
 */
#include "catalogue/PackageSignature.h"

#include <algorithm>

namespace quorw::catalogue {

std::string signedMessage(const ReceivedPackage& package)
{
    // Example: key "app" with size 5 gives the header, app, the timestamp, 5 and 64 hex digits,
    // each ending in a newline, the last one included. Changing the order or the separators would
    // stop every stored signature from verifying.
    std::string message = "UpdateQUORw package v1\n";
    message += package.key;
    message += '\n';
    message += package.dataVerText;
    message += '\n';
    message += std::to_string(package.size);
    message += '\n';
    message += Sha256::hex(package.sha256);
    message += '\n';
    return message;
}

bool isSignedTimestampText(std::string_view text)
{
    // The text must be exactly 26 characters long, with a digit wherever the pattern has d. A
    // timestamp with three fractional digits, or with none, fails on length alone.
    static constexpr std::string_view kPattern = "dddd-dd-dd dd:dd:dd.dddddd";
    if (text.size() != kPattern.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kPattern[i] == 'd' ? !digit : text[i] != kPattern[i])
            return false;
    }
    return true;
}

std::string printable(std::string_view text)
{
    constexpr std::size_t kLongest = 80;
    std::string out;
    for (const char c : text.substr(0, kLongest)) {
        const auto u = static_cast<unsigned char>(c);
        // Control bytes and DEL become '?', so a stored newline cannot split a log line. Bytes
        // from 0x80 up pass unchanged.
        out += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    if (text.size() > kLongest)
        out += "...";
    return out;
}

std::optional<std::string> signatureProblem(const PublicKeyRing& keys, const ReceivedPackage& package,
                                            const SignatureRow& row)
{
    if (!row.keyId)
        return "signature row has no key id";
    const Ed25519PublicKey* key = keys.find(*row.keyId);
    if (!key)
        return "signed by unknown key '" + printable(*row.keyId) + "'";
    if (!row.size)
        return "signature row has no size";
    if (!row.sha256 || row.sha256->size() != std::tuple_size_v<Sha256Digest>)
        return "stored SHA-256 is " + std::to_string(row.sha256 ? row.sha256->size() : 0)
               + " bytes, not 32";
    if (!row.signature || row.signature->size() != std::tuple_size_v<Ed25519Signature>)
        return "stored signature is " + std::to_string(row.signature ? row.signature->size() : 0)
               + " bytes, not 64";
    // The sign is checked before the cast, because a negative int64 would otherwise become a huge
    // unsigned number.
    if (*row.size < 0 || static_cast<std::uint64_t>(*row.size) != package.size)
        return "size " + std::to_string(*row.size) + " signed, package has " + std::to_string(package.size);
    Sha256Digest signedDigest{};
    std::copy(row.sha256->begin(), row.sha256->end(), signedDigest.begin());
    if (signedDigest != package.sha256)
        return "SHA-256 " + Sha256::hex(signedDigest) + " signed, package has " + Sha256::hex(package.sha256);
    // The message is rebuilt from the package's values, not from the row's, so the row's size and
    // digest matter only through the equality checks above.
    if (!ed25519Verify(*key, asBytes(signedMessage(package)), *row.signature))
        return "signature by key '" + printable(*row.keyId) + "' does not verify";
    return std::nullopt;
}

} // namespace quorw::catalogue
