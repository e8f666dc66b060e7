#include "catalogue/PgStatement.h"

#include <libpq-fe.h>

namespace quorw::catalogue {

PgParameter PgParameter::text(std::string_view text)
{
    return {std::span<const std::byte>(reinterpret_cast<const std::byte*>(text.data()), text.size()), false};
}

PgParameter PgParameter::bytes(std::span<const std::byte> bytes) { return {bytes, true}; }

PgResult execStatement(PgConnection& connection, const std::string& sql,
                       std::span<const PgParameter> parameters, ResultFormat format)
{
    connection.connect();
    pg_conn* conn = connection.handle();

    // libpq reads text parameters up to their terminating zero.
    std::vector<std::string> texts;
    texts.reserve(parameters.size());
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    for (const PgParameter& p : parameters) {
        if (!p.value) {
            values.push_back(nullptr);
        } else if (p.binary) {
            values.push_back(reinterpret_cast<const char*>(p.value->data()));
        } else {
            texts.emplace_back(reinterpret_cast<const char*>(p.value->data()), p.value->size());
            values.push_back(texts.back().c_str());
        }
        lengths.push_back(p.value ? static_cast<int>(p.value->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }

    PgResult result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                 lengths.data(), formats.data(), static_cast<int>(format)));
    const ExecStatusType status = result.isNull() ? PGRES_FATAL_ERROR : PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;
    connection.throwStatementFailure(result);
}

std::optional<std::int64_t> binaryInt64(const PgResult& result, int row, int column)
{
    if (result.isNullValue(row, column))
        return std::nullopt;
    const auto bytes = result.bytes(row, column);
    if (bytes.size() != 8)
        throw CatalogueError("a bigint value is not 8 bytes long");
    std::uint64_t value = 0;
    for (const std::byte b : bytes)
        value = (value << 8) | std::to_integer<std::uint64_t>(b);
    return static_cast<std::int64_t>(value);
}

std::optional<std::vector<std::byte>> binaryBytes(const PgResult& result, int row, int column)
{
    if (result.isNullValue(row, column))
        return std::nullopt;
    const auto bytes = result.bytes(row, column);
    return std::vector<std::byte>(bytes.begin(), bytes.end());
}

} // namespace quorw::catalogue
