#pragma once

#include "catalogue/Ed25519.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::catalogue {

// An entry of a public key list that cannot be used.
class MalformedPublicKey : public std::invalid_argument {
public:
    enum class Problem { NotIdColonKey, EmptyId, DuplicateId, NotBase64, WrongLength };

    MalformedPublicKey(Problem problem, std::string entry, std::size_t length = 0);
    Problem problem() const noexcept { return problem_; }
    const std::string& entry() const noexcept { return entry_; } // the whole entry, or the id
    std::size_t length() const noexcept { return length_; }      // bytes decoded, for WrongLength

private:
    Problem problem_;
    std::string entry_;
    std::size_t length_;
};

// The vendor's public keys a package signature may be made with, by id.
class PublicKeyRing {
public:
    struct Entry {
        std::string id;
        Ed25519PublicKey key;
    };

    // Entries "id:BASE64" separated by blanks; BASE64 is the raw 32-byte key.
    // Blank text gives an empty ring. Throws MalformedPublicKey.
    static PublicKeyRing parse(std::string_view text);

    // The same for the PublicKeys setting of `fileName`; throws SettingsError
    // naming the setting and the entry.
    static PublicKeyRing fromSetting(const QString& text, const QString& fileName);

    void add(std::string id, const Ed25519PublicKey& key); // throws on a duplicate id

    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    const Ed25519PublicKey* find(std::string_view id) const;

private:
    std::vector<Entry> entries_;
};

// "id:BASE64", as a PublicKeys entry.
std::string publicKeyEntry(std::string_view id, const Ed25519PublicKey& key);

} // namespace quorw::catalogue
