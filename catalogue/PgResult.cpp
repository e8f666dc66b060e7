/*
 * Wraps one libpq result, answering every question as for an empty result when none is held.
 */
#include "catalogue/PgResult.h"

#include <libpq-fe.h>

#include <string>

namespace quorw::catalogue {

void PgResult::Clear::operator()(pg_result* r) const { PQclear(r); }

PgResult::PgResult(pg_result* result) : result_(result) {}

// A default or moved-from PgResult has no rows and no columns.
int PgResult::rowCount() const { return result_ ? PQntuples(result_.get()) : 0; }

int PgResult::columnCount() const { return result_ ? PQnfields(result_.get()) : 0; }

int PgResult::columnIndex(std::string_view name) const
{
    if (!result_)
        return -1;
    // PQfnumber would fold unquoted names to lower case; column names are
    // compared exactly here.
    for (int c = 0, n = PQnfields(result_.get()); c < n; ++c)
        if (name == PQfname(result_.get(), c))
            return c;
    return -1;
}

unsigned PgResult::columnType(int column) const
{
    // 0 is returned when no result is held.
    return result_ ? PQftype(result_.get(), column) : 0;
}

bool PgResult::isNullValue(int row, int column) const
{
    // Without a result every cell reads as NULL, so text and bytes below return empty views
    // instead of calling libpq with no result.
    return !result_ || PQgetisnull(result_.get(), row, column);
}

std::string_view PgResult::text(int row, int column) const
{
    if (isNullValue(row, column))
        return {};
    // The view points into memory owned by the PGresult, so it is valid only while this PgResult
    // still holds that result.
    return {PQgetvalue(result_.get(), row, column),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

std::span<const std::byte> PgResult::bytes(int row, int column) const
{
    if (isNullValue(row, column))
        return {};
    // In a binary result these are the server's wire bytes, for example 8 big-endian bytes for a
    // bigint.
    return {reinterpret_cast<const std::byte*>(PQgetvalue(result_.get(), row, column)),
            static_cast<std::size_t>(PQgetlength(result_.get(), row, column))};
}

} // namespace quorw::catalogue
