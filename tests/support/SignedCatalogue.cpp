/*
 * Helpers that make signed test versions: keys derived from their ids, public-key rings built from
 * them, publishing through PackagePublisher on a fresh connection to a PgTestDatabase, and the
 * record of a received package that a signature check compares against.
 */
#include "tests/support/SignedCatalogue.h"

#include "catalogue/PackagePublisher.h"
#include "catalogue/Sha256.h"

namespace quorw::test {

using namespace quorw::catalogue;

namespace {

// Views the array's own bytes without copying, so the span is valid only while the array lives
// unchanged.
std::span<const std::byte> bytesOf(const QByteArray& bytes)
{
    return {reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

} // namespace

SigningKey testSigningKey(const std::string& id)
{
    const Sha256Digest seed = Sha256::of(asBytes(id));
    return {id, Ed25519SecretKey::fromSeed(seed)};
}

PublicKeyRing ringOf(std::initializer_list<const SigningKey*> keys)
{
    PublicKeyRing ring;
    // Each pointer is dereferenced, so none may be null.
    for (const SigningKey* key : keys)
        ring.add(key->id, key->key.publicKey());
    return ring;
}

std::string publishSigned(PgTestDatabase& db, const SigningKey& key, const QString& aplicatie,
                          const QString& timestamp, const QByteArray& package, const std::optional<QString>& notes)
{
    // A connection of its own, built from the database's settings, carries the publishing
    // transaction.
    PgConnection connection;
    connection.setSettings(db.settings());
    PackagePublisher publisher(connection, key);
    return publisher
        .publish(aplicatie.toStdString(), bytesOf(package),
                 notes ? std::optional<std::string>(notes->toStdString()) : std::nullopt, timestamp.toStdString())
        .dataVerText;
}

ReceivedPackage receivedPackage(const QString& aplicatie, const std::string& dataVerText, const QByteArray& package)
{
    // Size and digest both come from the same bytes that arrived.
    return {aplicatie.toStdString(), dataVerText, static_cast<std::uint64_t>(package.size()),
            Sha256::of(bytesOf(package))};
}

QString sigOf(const QString& column, const QString& aplicatie, const QString& at)
{
    // The arguments go into the text as quoted literals, yielding one row's column as a scalar
    // subquery.
    return QStringLiteral("(select %1 from ver_sig where aplicatie = '%2' and data_ver = '%3')")
        .arg(column, aplicatie, at);
}

} // namespace quorw::test
