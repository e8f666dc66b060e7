/*
 * Reads one named column of a PgQuery's current row as text, display text, timestamp or raw bytes.
 * Every accessor first resolves the column through currentColumn, which gives -1 when the query is
 * closed or has no row, so such a field reads like NULL. A timestamp in a binary-format result is
 * rebuilt here as the text the server would have sent. That way Timestamp::fromServerText handles
 * both formats and asUtf8 gives the same text for either.
 */
#include "catalogue/PgQuery.h"

#include "catalogue/CatalogueError.h"
#include "catalogue/PgStatement.h"

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace quorw::catalogue {

namespace {

// Type OIDs of the columns whose binary form is not their text (pg_type.dat).
constexpr unsigned kTimestampOid = 1114;
constexpr unsigned kTimestampTzOid = 1184;

// A binary timestamp is microseconds since 2000-01-01 00:00 (UTC for
// timestamptz); it becomes the ISO text the server would have sent.
std::string timestampText(std::int64_t micros, bool withZone)
{
    // The two extreme int64 values stand for the server's infinite timestamps, so they are
    // returned before any date arithmetic.
    if (micros == std::numeric_limits<std::int64_t>::max())
        return "infinity";
    if (micros == std::numeric_limits<std::int64_t>::min())
        return "-infinity";
    constexpr std::int64_t perDay = 86'400'000'000;
    // Division truncates toward zero, so a negative remainder is moved into the previous day. For
    // example, micros = -1 gives days 0 and ofDay -1, which becomes day -1 at 86399999999, that is
    // 1999-12-31 23:59:59.999999.
    std::int64_t days = micros / perDay;
    std::int64_t ofDay = micros % perDay;
    if (ofDay < 0) {
        ofDay += perDay;
        --days;
    }
    // QDate has no year 0, so a date before year 1 comes out with a negative year: -1 is 1 BC,
    // printed as 0001 with a BC suffix.
    const QDate date = QDate(2000, 1, 1).addDays(days);
    const int year = date.year();
    QString text = QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", year < 0 ? -year : year,
                                     date.month(), date.day(), int(ofDay / 3'600'000'000),
                                     int(ofDay / 60'000'000 % 60), int(ofDay / 1'000'000 % 60));
    // The fraction is written only when nonzero, with trailing zeros dropped: 250000 microseconds
    // becomes ".25".
    if (const int fraction = int(ofDay % 1'000'000)) {
        QString digits = QString::asprintf(".%06d", fraction);
        while (digits.endsWith(u'0'))
            digits.chop(1);
        text += digits;
    }
    // The binary timestamptz is UTC, so the zone is always written as +00.
    if (withZone)
        text += QStringLiteral("+00");
    if (year < 0)
        text += QStringLiteral(" BC");
    return text.toStdString();
}

} // namespace

PgField::PgField(const PgQuery& query, QString column) : query_(query), column_(std::move(column)) {}

namespace {

// The column of the current row, or -1 when there is no row to read.
int currentColumn(const PgQuery& query, const QString& name)
{
    // With no active query or no current row this returns -1 rather than throwing; callers treat
    // -1 as NULL.
    if (!query.active() || query.recNo() < 0)
        return -1;
    const int column = query.columnIndex(name);
    // A name absent from the result throws, but only when there is a row to read.
    if (column < 0)
        throwNotInQuery(QueryPart::Field, name);
    return column;
}

} // namespace

bool PgField::isNull() const
{
    const int column = currentColumn(query_, column_);
    // -1 short-circuits, so isNullValue is never called with a negative column.
    return column < 0 || query_.result().isNullValue(query_.recNo(), column);
}

std::string PgField::asUtf8() const
{
    if (isNull())
        return {};
    const int column = currentColumn(query_, column_);
    const unsigned type = query_.result().columnType(column);
    // Only binary timestamps differ from their text form; every other column, and text-format
    // timestamps, are returned as stored.
    if (query_.format() == ResultFormat::Binary && (type == kTimestampOid || type == kTimestampTzOid))
        return asTimestamp().serverText;
    return std::string(query_.result().text(query_.recNo(), column));
}

QString PgField::asString() const
{
    if (isNull())
        return {};
    const int column = currentColumn(query_, column_);
    const unsigned type = query_.result().columnType(column);
    // Timestamps of either format go through Timestamp so the display text is the same whatever
    // the query's format.
    if (type == kTimestampOid || type == kTimestampTzOid)
        return asTimestamp().displayText();
    return QString::fromStdString(asUtf8());
}

Timestamp PgField::asTimestamp() const
{
    if (isNull())
        return {};
    const int column = currentColumn(query_, column_);
    // A text-format result already holds the server's text.
    if (query_.format() == ResultFormat::Text)
        return Timestamp::fromServerText(std::string(query_.result().text(query_.recNo(), column)));

    const unsigned type = query_.result().columnType(column);
    const auto bytes = query_.result().bytes(query_.recNo(), column);
    // The binary path only understands the two timestamp types, stored as an 8-byte integer.
    if ((type != kTimestampOid && type != kTimestampTzOid) || bytes.size() != 8)
        throw std::invalid_argument("Campul " + column_.toStdString() + " nu este o data calendaristica.");
    return Timestamp::fromServerText(
        timestampText(*binaryInt64(query_.result(), query_.recNo(), column), type == kTimestampTzOid));
}

std::span<const std::byte> PgField::asBytes() const
{
    if (isNull())
        return {};
    // The span points into the query's current result, so it is valid only until the query is
    // reopened, refreshed or closed.
    return query_.result().bytes(query_.recNo(), currentColumn(query_, column_));
}

} // namespace quorw::catalogue
