#pragma once

#include "catalogue/Ed25519.h"
#include "catalogue/PackageSignature.h"
#include "catalogue/PgConnection.h"

#include <string>
#include <string_view>
#include <vector>

namespace quorw::catalogue {

// Table ver_sig: one vendor signature per version of ver, beside it.
inline constexpr char kCreateSignatureTableSql[] = R"(create table ver_sig (
  aplicatie text not null,
  data_ver  timestamp not null,
  lungime   bigint not null,   -- package size in bytes
  sha256    bytea not null,    -- 32 bytes, SHA-256 of the package
  cheie     text not null,     -- id of the signing key
  semnatura bytea not null,    -- 64 bytes, Ed25519 signature
  primary key (aplicatie, data_ver)
))";

// data_ver of a row as a signed message writes it (`column` is an SQL expression).
std::string signedTimestampSql(std::string_view column);

// The four columns of a ver_sig row that signatureRowAt reads, `table`
// naming ver_sig in the statement.
std::string signatureColumnsSql(std::string_view table);
// The row whose signatureColumnsSql columns start at `first` of a binary result.
SignatureRow signatureRowAt(const PgResult& result, int row, int first);

bool signatureTableExists(PgConnection& connection);
void createSignatureTable(PgConnection& connection);

// The ver_sig rows of one version (the primary key allows one; a table made
// by hand may hold more). Throws QueryError, SQLSTATE 42P01 when there
// is no table ver_sig.
std::vector<SignatureRow> signatureRows(PgConnection& connection, std::string_view aplicatie,
                                        std::string_view dataVerText);

// A signature made for a ver_sig row.
struct VersionSignature {
    ReceivedPackage package;
    std::string keyId;
    Ed25519Signature signature{};
};

VersionSignature signVersion(const Ed25519SecretKey& key, std::string keyId, ReceivedPackage package);

// Inserts the row; with `replace`, first deletes the version's rows (run it in
// a transaction). Throws QueryError (23505 for a row already there).
void storeSignature(PgConnection& connection, const VersionSignature& signature, bool replace);

} // namespace quorw::catalogue
