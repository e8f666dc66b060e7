#pragma once

#include "catalogue/PackageCheck.h"
#include "catalogue/PublicKeyRing.h"

namespace quorw::catalogue {

// A package may be installed only when its row of ver_sig carries a valid
// signature by one of `keys` over the bytes that arrived.
class SignatureCheck : public PackageCheck {
public:
    explicit SignatureCheck(PublicKeyRing keys);

    // Throws SignatureError with the reason ("no table ver_sig", "no signature
    // row", "signed by unknown key 'x'" ...); CatalogueError when ver_sig
    // cannot be read (connection lost, no right to read it).
    void check(PgConnection& connection, const ReceivedPackage& package) const override;

private:
    PublicKeyRing keys_;
};

} // namespace quorw::catalogue
