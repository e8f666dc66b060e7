#pragma once

#include <QString>

#include <stdexcept>
#include <string>
#include <string_view>

namespace quorw::catalogue {

// A failed catalogue call; what() is libpq's or the server's own text, never
// holding the password. Thrown as itself when the catalogue answered with
// something that cannot be used (a number that does not read, a package cut
// short); its two causes below are what callers tell apart.
class CatalogueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The catalogue cannot be reached or the session is gone: an unreachable
// server, a refused login, a connection the server or the network dropped.
// Another connection may succeed.
class ConnectionError : public CatalogueError {
public:
    using CatalogueError::CatalogueError;
};

// A statement the server refused, with its SQLSTATE, so that a caller can
// tell a missing table or a duplicate key from other failures ("" when the
// server gave none).
class QueryError : public CatalogueError {
public:
    QueryError(const std::string& message, std::string sqlState)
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

// A caller's mistake, not the catalogue's: a field or a parameter that the
// query does not have. std::invalid_argument, so no handler of catalogue
// failures takes it for one.
enum class QueryPart { Field, Parameter };
[[noreturn]] void throwNotInQuery(QueryPart part, const QString& name);

// A setting of UpdateQUORw.ini that cannot be used; what() names the setting.
class SettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A package whose signature does not hold; what() says why.
class SignatureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace quorw::catalogue
