#pragma once

// Signed versions in a PgTestDatabase, made the way quorw-publish makes them.
//
//     PgTestDatabase db;
//     const SigningKey vendor = testSigningKey("vendor-a");      // same id, same key
//     const std::string at = publishSigned(db, vendor, "Ledger", "2017-03-08 10:15:30.123456", bytes);
//     SignatureCheck check(ringOf({&vendor}));
//     check.check(connection, receivedPackage("Ledger", at, bytes));

#include "tests/support/PgTestDatabase.h"

#include "catalogue/PackageCheck.h"
#include "catalogue/PublicKeyRing.h"
#include "catalogue/SigningKeyFile.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <optional>
#include <string>

namespace quorw::test {

// A key whose seed is the SHA-256 of its id, so every run signs alike.
catalogue::SigningKey testSigningKey(const std::string& id);

catalogue::PublicKeyRing ringOf(std::initializer_list<const catalogue::SigningKey*> keys);

// Inserts the version into ver and its signature into ver_sig in one
// transaction (making ver_sig when missing). Returns data_ver as signed.
std::string publishSigned(PgTestDatabase& db, const catalogue::SigningKey& key, const QString& aplicatie,
                          const QString& timestamp, const QByteArray& package,
                          const std::optional<QString>& notes = std::nullopt);

// What the download hands the check after `package` arrived.
catalogue::ReceivedPackage receivedPackage(const QString& aplicatie, const std::string& dataVerText,
                                           const QByteArray& package);

} // namespace quorw::test
