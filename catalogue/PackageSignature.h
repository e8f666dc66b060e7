#pragma once

#include "catalogue/PackageCheck.h"
#include "catalogue/PublicKeyRing.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::catalogue {

// The bytes a vendor signs for one version: "UpdateQUORw package v1\n",
// then aplicatie, data_ver, the size in decimal and the SHA-256 in lower-case
// hex, each ending in "\n". Other tools make and check the same bytes.
std::string signedMessage(const ReceivedPackage& package);

// "YYYY-MM-DD HH:MM:SS.ffffff", as data_ver is written in a signed message.
bool isSignedTimestampText(std::string_view text);

// One row of ver_sig as it was read; a value of an unexpected form is kept
// so that the reason can say what is wrong with it.
struct SignatureRow {
    std::optional<std::string> keyId;                  // cheie
    std::optional<std::int64_t> size;                  // lungime
    std::optional<std::vector<std::byte>> sha256;      // 32 bytes when well formed
    std::optional<std::vector<std::byte>> signature;   // 64 bytes when well formed
};

// Why `row` does not vouch for `package` under `keys` ("size 123 signed,
// package has 124", "signed by unknown key 'x'" ...); nullopt when it does.
std::optional<std::string> signatureProblem(const PublicKeyRing& keys, const ReceivedPackage& package,
                                            const SignatureRow& row);

// Text from the catalogue made safe for one line of a log or a terminal.
std::string printable(std::string_view text);

} // namespace quorw::catalogue
