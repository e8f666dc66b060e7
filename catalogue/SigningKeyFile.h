#pragma once

#include "catalogue/Ed25519.h"

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorw::catalogue {

// A key file that cannot be made or used; what() names the file and the
// reason, never the key.
class KeyFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A vendor's signing key with the id the updaters know its public part by.
struct SigningKey {
    std::string id;
    Ed25519SecretKey key;
};

// 1 to 64 of A-Z a-z 0-9 . _ -, not starting with . or -: an id that is
// also a file name and a PublicKeys entry.
bool isValidKeyId(std::string_view id);

// The file is a "Key-Id: ID" line followed by the key as PKCS#8 PEM
// ("-----BEGIN PRIVATE KEY-----"), which `openssl pkey` also reads.
//
// Writes DIR/ID.key, readable and writable by its owner only, making DIR
// (owner only) when it is missing. An existing file is never replaced; a
// half-written one never appears under the final name. Returns its path.
QString writeNewKeyFile(const QString& dir, const SigningKey& key);

SigningKey readKeyFile(const QString& path);

} // namespace quorw::catalogue
