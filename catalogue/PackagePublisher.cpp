/*
 * Writes and checks vendor signatures for versions in the ver table, all through one PgConnection.
 * publish inserts a new version and its ver_sig row inside one Transaction, so a failure at any
 * step leaves neither row behind. sign goes through versions already in ver and signs each one
 * from the size and SHA-256 the server computes, each in its own transaction. verifyCatalogue
 * reads every version joined to its signature row and passes each to signatureProblem. sign and
 * verifyCatalogue never fetch package bytes, and all three use the data_ver text from
 * signedTimestampSql as the text that goes into the signed message.
 */
#include "catalogue/PackagePublisher.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/PackageSignature.h"
#include "catalogue/PgStatement.h"
#include "catalogue/SignatureTable.h"

#include <limits>

namespace quorw::catalogue {

namespace {

// Rolled back unless committed, also when the connection is gone.
class Transaction {
public:
    // Begins at once, so every statement on the connection runs inside the transaction until
    // commit or destruction, and any exception after this point leads to a rollback in the
    // destructor.
    explicit Transaction(PgConnection& connection) : connection_(connection)
    {
        connection_.execStatement("begin", {}, ResultFormat::Text);
    }
    ~Transaction()
    {
        // A failed rollback is swallowed here, because an exception leaving a destructor during
        // unwinding would terminate the program.
        if (!committed_) {
            try {
                connection_.execStatement("rollback", {}, ResultFormat::Text);
            } catch (const CatalogueError&) {
                // The server ends the transaction itself with the session.
            }
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit()
    {
        connection_.execStatement("commit", {}, ResultFormat::Text);
        // Set only after commit returns, so a commit that throws still gets a rollback attempt in
        // the destructor.
        committed_ = true;
    }

private:
    PgConnection& connection_;
    bool committed_ = false;
};

std::string textAt(const PgResult& result, int row, int column)
{
    return std::string(result.text(row, column));
}

PgParameter optionalText(const std::optional<std::string>& text)
{
    return text ? PgParameter::text(*text) : PgParameter::null();
}

// Gives nullopt for a NULL value and for any length other than a Sha256Digest's, so callers treat
// both the same as having no package.
std::optional<Sha256Digest> digestAt(const PgResult& result, int row, int column)
{
    const auto bytes = binaryBytes(result, row, column);
    if (!bytes || bytes->size() != std::tuple_size_v<Sha256Digest>)
        return std::nullopt;
    Sha256Digest digest{};
    std::copy(bytes->begin(), bytes->end(), digest.begin());
    return digest;
}

const std::string kUnsignableTimestamp = "its timestamp cannot be written YYYY-MM-DD HH:MM:SS.ffffff";

} // namespace

PackagePublisher::PackagePublisher(PgConnection& connection, SigningKey key)
    : connection_(connection), key_(std::move(key))
{
}

void PackagePublisher::ensureSignatureTable()
{
    if (!signatureTableExists(connection_))
        createSignatureTable(connection_);
}

PackagePublisher::Published PackagePublisher::publish(const std::string& aplicatie,
                                                      std::span<const std::byte> package,
                                                      const std::optional<std::string>& notes,
                                                      const std::optional<std::string>& at)
{
    // Both checks come before any statement, so no transaction is opened. The upper bound exists
    // because execStatement passes each parameter length as an int, and a package of 2^31 bytes
    // would wrap to a negative length.
    if (package.empty())
        throw std::invalid_argument("the package is empty");
    if (package.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        throw std::invalid_argument("the package is larger than a catalogue value can be");

    // Opened before ensureSignatureTable, so a ver_sig table created here is rolled back with
    // everything else if publishing fails.
    Transaction transaction(connection_);
    ensureSignatureTable();

    const PgParameter version[] = {PgParameter::text(aplicatie), optionalText(at)};
    // localtimestamp is fixed at the transaction's start, so when `at` is absent this check and
    // the insert below use the same data_ver.
    const PgResult existing = connection_.execStatement(
        "select count(*) from ver where aplicatie = $1 and data_ver = coalesce($2::timestamp, localtimestamp)",
        version, ResultFormat::Text);
    // count(*) arrives as text, so anything other than "0" means a matching row exists. The throw
    // leaves the Transaction uncommitted.
    if (existing.text(0, 0) != "0")
        throw VersionExists("version " + printable(aplicatie) + " " + printable(at.value_or("now"))
                            + " is already in ver");

    const PgParameter row[] = {PgParameter::text(aplicatie), optionalText(at), optionalText(notes),
                               PgParameter::bytes(package)};
    // The signed timestamp is the one the column stored, to the digit.
    const PgResult inserted = connection_.execStatement(
        "insert into ver (aplicatie, data_ver, modificari, ver) "
        "values ($1, coalesce($2::timestamp, localtimestamp), $3, $4::bytea) returning "
            + signedTimestampSql("data_ver"),
        row, ResultFormat::Text);

    ReceivedPackage received;
    received.key = aplicatie;
    // Column 0 is the data_ver text from signedTimestampSql, and that exact text goes into the
    // signed message.
    received.dataVerText = textAt(inserted, 0, 0);
    received.size = package.size();
    // The digest is computed from the caller's bytes, which are the same bytes just bound to $4.
    received.sha256 = Sha256::of(package);
    // This check runs after the insert because the text is only known then. The throw rolls the
    // insert back through the Transaction.
    if (!isSignedTimestampText(received.dataVerText))
        throw CatalogueError("version " + printable(aplicatie) + " " + printable(at.value_or("now"))
                             + " not published: " + kUnsignableTimestamp);

    // An orphan signature of a version no longer in ver gives way.
    storeSignature(connection_, signVersion(key_.key, key_.id, received), true);
    transaction.commit();
    return {received.dataVerText, received.size, received.sha256};
}

int PackagePublisher::sign(const std::optional<std::string>& aplicatie, const std::optional<std::string>& at,
                           bool replace, const std::function<void(const SignedVersion&)>& report)
{
    // Runs outside any transaction, so a table created here stays even if a later version fails.
    ensureSignatureTable();

    const PgParameter filter[] = {optionalText(aplicatie), optionalText(at)};
    // Returns one row per distinct aplicatie and data_ver, with the number of ver rows that share
    // them and the key of some existing signature. A NULL filter parameter matches everything.
    const PgResult versions = connection_.execStatement(
        "select v.aplicatie, " + signedTimestampSql("v.data_ver") + ", count(*)::bigint, "
        "(select s.cheie::text from ver_sig s where s.aplicatie = v.aplicatie and s.data_ver = v.data_ver limit 1) "
        "from ver v where ($1::text is null or v.aplicatie = $1) and ($2::timestamp is null or v.data_ver = $2::timestamp) "
        "group by v.aplicatie, v.data_ver order by v.aplicatie, v.data_ver",
        filter, ResultFormat::Binary);

    for (int r = 0; r < versions.rowCount(); ++r) {
        SignedVersion done;
        done.aplicatie = textAt(versions, r, 0);
        done.dataVerText = textAt(versions, r, 1);
        const std::int64_t rows = binaryInt64(versions, r, 2).value_or(0);
        const std::optional<std::string> signedBy =
            versions.isNullValue(r, 3) ? std::nullopt : std::optional<std::string>(textAt(versions, r, 3));

        // In these first branches, and in the failing ones below, outcome stays NotSigned and only
        // detail says why.
        if (!isSignedTimestampText(done.dataVerText)) {
            done.detail = kUnsignableTimestamp;
        } else if (rows > 1) {
            // The updater would take either row: no signature can vouch for both.
            done.detail = std::to_string(rows) + " rows in ver for this version";
        } else if (signedBy && !replace) {
            done.outcome = Outcome::Kept;
            done.detail = printable(*signedBy);
        } else {
            const PgParameter version[] = {PgParameter::text(done.aplicatie), PgParameter::text(done.dataVerText)};
            // The row is read again by key because no transaction spans the loop. A row deleted in
            // between gives zero rows here. For a NULL ver, octet_length and sha256 come back
            // NULL, which value_or and digestAt turn into 0 and nullopt.
            const PgResult package = connection_.execStatement(
                "select octet_length(ver)::bigint, sha256(ver) from ver where aplicatie = $1 and data_ver = $2::timestamp",
                version, ResultFormat::Binary);
            const std::int64_t size = package.rowCount() == 1 ? binaryInt64(package, 0, 0).value_or(0) : 0;
            const auto digest = package.rowCount() == 1 ? digestAt(package, 0, 1) : std::nullopt;
            if (package.rowCount() != 1) {
                done.detail = "the version is no longer in ver";
            } else if (size <= 0 || !digest) {
                done.detail = "no package (ver is NULL or empty)";
            } else {
                ReceivedPackage received{done.aplicatie, done.dataVerText, static_cast<std::uint64_t>(size), *digest};
                // Each signature commits on its own, so an exception on a later version leaves the
                // earlier signatures stored.
                Transaction transaction(connection_);
                // The last argument is true only when a signature row was seen for this version.
                storeSignature(connection_, signVersion(key_.key, key_.id, std::move(received)), signedBy.has_value());
                transaction.commit();
                done.outcome = signedBy ? Outcome::Replaced : Outcome::Signed;
                if (signedBy)
                    done.detail = printable(*signedBy);
            }
        }
        report(done);
    }
    // Counts every matched version, whatever its outcome.
    return versions.rowCount();
}

int verifyCatalogue(PgConnection& connection, const PublicKeyRing& keys,
                    const std::function<void(const VerifiedVersion&)>& report)
{
    // Without ver_sig the join is left out, and each version is reported with the default Missing
    // status.
    const bool haveTable = signatureTableExists(connection);
    const std::string columns = "select v.aplicatie, " + signedTimestampSql("v.data_ver")
                                + ", octet_length(v.ver)::bigint, sha256(v.ver)";
    // The left join keeps versions that have no signature row. For those, the signature columns
    // starting at index 4 come back NULL.
    const std::string sql =
        haveTable ? columns + ", " + signatureColumnsSql("s")
                        + " from ver v left join ver_sig s on s.aplicatie = v.aplicatie and s.data_ver = v.data_ver "
                          "order by v.aplicatie, v.data_ver"
                  : columns + " from ver v order by v.aplicatie, v.data_ver";
    const PgResult rows = connection.execStatement(sql, {}, ResultFormat::Binary);

    for (int r = 0; r < rows.rowCount(); ++r) {
        VerifiedVersion v;
        v.aplicatie = textAt(rows, r, 0);
        v.dataVerText = textAt(rows, r, 1);
        const auto size = binaryInt64(rows, r, 2);
        const auto digest = digestAt(rows, r, 3);
        // The checks run in this order. A version without a signature row is Missing even if its
        // package is empty, and only a row that passes the package and timestamp checks reaches
        // signatureProblem.
        if (!haveTable) {
            v.detail = "no table ver_sig";
        } else if (rows.isNullValue(r, 4)) {
            v.detail = "no signature row";
        } else if (!size || *size == 0 || !digest) {
            v.status = VerifiedVersion::Status::Invalid;
            v.detail = "no package (ver is NULL or empty)";
        } else if (!isSignedTimestampText(v.dataVerText)) {
            v.status = VerifiedVersion::Status::Invalid;
            v.detail = kUnsignableTimestamp;
        } else {
            const SignatureRow row = signatureRowAt(rows, r, 4);
            const ReceivedPackage package{v.aplicatie, v.dataVerText, static_cast<std::uint64_t>(*size), *digest};
            if (const auto problem = signatureProblem(keys, package, row)) {
                v.status = VerifiedVersion::Status::Invalid;
                v.detail = *problem;
            } else {
                v.status = VerifiedVersion::Status::Valid;
                // keyId is present here, because signatureProblem returns a reason whenever it is
                // absent.
                v.detail = printable(*row.keyId);
            }
        }
        report(v);
    }
    return rows.rowCount();
}

} // namespace quorw::catalogue
