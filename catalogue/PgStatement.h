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

// A statement the server refused, with its SQLSTATE so that a caller can tell
// a missing table or a duplicate key from other failures.
class PgStatementError : public CatalogueError {
public:
    PgStatementError(const std::string& message, std::string sqlState)
        : CatalogueError(message), sqlState_(std::move(sqlState))
    {
    }
    const std::string& sqlState() const noexcept { return sqlState_; }

private:
    std::string sqlState_;
};

namespace sqlstate {
inline constexpr std::string_view kUndefinedTable = "42P01";
inline constexpr std::string_view kUniqueViolation = "23505";
} // namespace sqlstate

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
// PgStatementError with the server's text and SQLSTATE.
PgResult execStatement(PgConnection& connection, const std::string& sql,
                       std::span<const PgParameter> parameters, ResultFormat format);

// A bigint column of a binary result; nullopt for NULL.
std::optional<std::int64_t> binaryInt64(const PgResult& result, int row, int column);
// A bytea (or text) column of a binary result; nullopt for NULL.
std::optional<std::vector<std::byte>> binaryBytes(const PgResult& result, int row, int column);

} // namespace quorw::catalogue
