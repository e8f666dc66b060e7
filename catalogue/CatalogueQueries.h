#pragma once

#include <QString>

namespace quorw::catalogue {

// The SQL texts of the three queries, exactly as the catalogue is read.
inline const QString kInitialListingSql = QStringLiteral(
    "select aplicatie, data_ver, cast(null as varchar(5)) as info_ver from ver "
    "where aplicatie = :p_aplicatie order by data_ver;");
inline const QString kLatestVersionsSql = QStringLiteral(
    "select distinct aplicatie, max(data_ver) as data_ver, cast(null as varchar(5)) as info_ver "
    "from ver group by aplicatie order by aplicatie");
inline const QString kHistorySql = QStringLiteral(
    "select aplicatie, data_ver, cast(null as varchar(5)) as info_ver from ver "
    "where aplicatie = :p_aplicatie order by data_ver desc");
inline const QString kDownloadSql = QStringLiteral(
    "select * from ver where aplicatie = :aplicatie and data_ver = :data_ver");
inline const QString kNotesSql = QStringLiteral(
    "select aplicatie, data_ver, modificari from ver "
    "where aplicatie = :p_aplicatie and data_ver = :p_data_ver;");

// The streamed download of one version ($1 aplicatie, $2 data_ver), every
// statement inside one snapshot, so a version changed or deleted meanwhile
// cannot mix into the package.
inline const QString kPackageSnapshotSql =
    QStringLiteral("begin isolation level repeatable read read only");
// Size (NULL: no package), how the value is stored, the canonical timestamp.
inline const QString kPackageSizeSql = QStringLiteral(
    "select octet_length(ver), pg_column_compression(ver), "
    "to_char(data_ver, 'YYYY-MM-DD HH24:MI:SS.US') "
    "from ver where aplicatie = $1 and data_ver = $2 limit 1");
// SHA-256 of the first $3 bytes: after a reconnect, is the version the one
// whose bytes are already delivered?
inline const QString kPackagePrefixSql = QStringLiteral(
    "select sha256(substring(ver from 1 for $3::integer)) "
    "from ver where aplicatie = $1 and data_ver = $2 limit 1");
// Slices of $4 bytes from byte $3 (1-based), each with its position, through
// a cursor: the server runs ahead of the client by one fetch at most. An
// uncompressed value is read slice by slice where it is stored.
inline const QString kPackageSlicesCursorSql = QStringLiteral(
    "declare package_slices no scroll cursor for "
    "select g, substring(v.ver from g for $4::integer) "
    "from (select ver from ver where aplicatie = $1 and data_ver = $2 limit 1) v "
    "cross join lateral generate_series($3::integer, octet_length(v.ver), $4::integer) g");
// A compressed value would be decompressed from its start for every slice;
// `substring(ver from 1)` decompresses it once, into the one row the slices
// are cut from.
inline const QString kCompressedPackageSlicesCursorSql = QStringLiteral(
    "declare package_slices no scroll cursor for "
    "select g, substring(v.ver from g for $4::integer) "
    "from (select substring(ver from 1) as ver from ver "
    "      where aplicatie = $1 and data_ver = $2 limit 1) v "
    "cross join lateral generate_series($3::integer, octet_length(v.ver), $4::integer) g");
// Slices per round trip: at 1 MB each, the pause while the next fetch is
// asked for costs a slow link little, and the server is never more than a
// fetch ahead of what has arrived.
inline const QString kPackageFetchSql = QStringLiteral("fetch forward 16 from package_slices");
inline const QString kPackageCloseCursorSql = QStringLiteral("close package_slices");

} // namespace quorw::catalogue
