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

} // namespace quorw::catalogue
