#pragma once

#include "catalogue/CatalogueError.h"
#include "catalogue/PgConnection.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::catalogue {

// One bound parameter: text the server converts to the inferred type, raw
// bytes for bytea, or NULL. The bytes are not copied: they must outlive the call.
struct PgParameter {
    std::optional<std::span<const std::byte>> value;
    bool binary = false;

    static PgParameter text(std::string_view text);
    static PgParameter bytes(std::span<const std::byte> bytes);
    static PgParameter null() { return {}; }
};

// Runs one statement on `connection`, connecting first when needed. Throws
// as PgConnection::exec does (QueryError with the server's SQLSTATE).
PgResult execStatement(PgConnection& connection, const std::string& sql,
                       std::span<const PgParameter> parameters, ResultFormat format);

// A bigint column of a binary result; nullopt for NULL.
std::optional<std::int64_t> binaryInt64(const PgResult& result, int row, int column);
// A bytea (or text) column of a binary result; nullopt for NULL.
std::optional<std::vector<std::byte>> binaryBytes(const PgResult& result, int row, int column);

} // namespace quorw::catalogue
