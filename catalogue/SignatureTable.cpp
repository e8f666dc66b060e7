/*
 * Reads and writes ver_sig, which holds one signature per catalogue version. Queries select
 * signatureColumnsSql and decode the rows with signatureRowAt, so the two must agree on the column
 * order: key id, size, digest, signature. signVersion signs the package's signed message, and
 * storeSignature inserts it keyed by application and timestamp.
 */
#include "catalogue/SignatureTable.h"

#include "catalogue/PgStatement.h"

namespace quorw::catalogue {

std::string signedTimestampSql(std::string_view column)
{
    // The 'US' pattern always gives six fractional digits, so a whole second still ends in
    // ".000000", which matches the text form that SignatureCheck demands.
    return "to_char(" + std::string(column) + ", 'YYYY-MM-DD HH24:MI:SS.US')";
}

std::string signatureColumnsSql(std::string_view table)
{
    // Casts keep the reading exact should an administrator have made the
    // table with kindred types (integer, varchar).
    const std::string t(table);
    return t + ".cheie::text, " + t + ".lungime::bigint, " + t + ".sha256::bytea, " + t + ".semnatura::bytea";
}

SignatureRow signatureRowAt(const PgResult& result, int row, int first)
{
    SignatureRow read;
    // A null key id leaves keyId empty instead of failing.
    if (!result.isNullValue(row, first))
        read.keyId = std::string(result.text(row, first));
    read.size = binaryInt64(result, row, first + 1);
    read.sha256 = binaryBytes(result, row, first + 2);
    read.signature = binaryBytes(result, row, first + 3);
    return read;
}

bool signatureTableExists(PgConnection& connection)
{
    // Asking first: "create table if not exists" needs the right to create
    // even when the table is there.
    const PgResult result =
        connection.execStatement("select to_regclass('ver_sig') is not null", {}, ResultFormat::Text);
    // A boolean in a text result comes back as "t" or "f".
    return result.text(0, 0) == "t";
}

void createSignatureTable(PgConnection& connection)
{
    connection.execStatement(kCreateSignatureTableSql, {}, ResultFormat::Text);
}

std::vector<SignatureRow> signatureRows(PgConnection& connection, std::string_view aplicatie,
                                        std::string_view dataVerText)
{
    const PgParameter parameters[] = {PgParameter::text(aplicatie), PgParameter::text(dataVerText)};
    const PgResult result =
        connection.execStatement("select " + signatureColumnsSql("ver_sig")
                                     + " from ver_sig where aplicatie = $1 and data_ver = $2::timestamp",
                                 parameters, ResultFormat::Binary);
    std::vector<SignatureRow> rows;
    for (int r = 0; r < result.rowCount(); ++r)
        rows.push_back(signatureRowAt(result, r, 0));
    return rows;
}

VersionSignature signVersion(const Ed25519SecretKey& key, std::string keyId, ReceivedPackage package)
{
    VersionSignature signed_{std::move(package), std::move(keyId), {}};
    // The signature covers signedMessage of the package, so a check must rebuild that message from
    // the same fields.
    signed_.signature = key.sign(asBytes(signedMessage(signed_.package)));
    return signed_;
}

void storeSignature(PgConnection& connection, const VersionSignature& signature, bool replace)
{
    const ReceivedPackage& package = signature.package;
    // The size is sent as decimal text and cast to bigint in the statement, so 1048576 travels as
    // "1048576".
    const std::string size = std::to_string(package.size);
    // This is a delete followed by an insert. Outside a transaction, an insert that fails would
    // leave the version with no row.
    if (replace) {
        const PgParameter version[] = {PgParameter::text(package.key), PgParameter::text(package.dataVerText)};
        connection.execStatement("delete from ver_sig where aplicatie = $1 and data_ver = $2::timestamp",
                                 version, ResultFormat::Text);
    }
    const PgParameter parameters[] = {
        PgParameter::text(package.key),
        PgParameter::text(package.dataVerText),
        PgParameter::text(size),
        PgParameter::bytes(package.sha256),
        PgParameter::text(signature.keyId),
        PgParameter::bytes(signature.signature),
    };
    connection.execStatement("insert into ver_sig (aplicatie, data_ver, lungime, sha256, cheie, semnatura) "
                             "values ($1, $2::timestamp, $3::bigint, $4::bytea, $5, $6::bytea)",
                             parameters, ResultFormat::Text);
}

} // namespace quorw::catalogue
