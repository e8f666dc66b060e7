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

// The versions the signature tests publish: two Ledger builds, one Payroll.
inline const QByteArray kLedgerOld("QUORw Ledger build 2017.03.08 10:15:30.123456\n");
inline const QByteArray kLedgerNew("QUORw Ledger build 2019.07.01 07:30:00.75, the newer one\n");
inline const QByteArray kPayroll("QUORw Payroll build 2018.01.03 09:30:00.123\n");
inline const QString kLedgerOldAt = QStringLiteral("2017-03-08 10:15:30.123456");
inline const QString kLedgerNewAt = QStringLiteral("2019-07-01 07:30:00.75");
inline const QString kPayrollAt = QStringLiteral("2018-01-03 09:30:00.123");

// A column of another version's row of ver_sig, as an SQL subquery, for
// copying it over the row under test.
QString sigOf(const QString& column, const QString& aplicatie, const QString& at);

// What the download hands the check after `package` arrived.
catalogue::ReceivedPackage receivedPackage(const QString& aplicatie, const std::string& dataVerText,
                                           const QByteArray& package);

} // namespace quorw::test
