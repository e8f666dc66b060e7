#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>

struct pg_result;

namespace quorw::catalogue {

// Owns one PGresult from the moment libpq hands it over.
class PgResult {
public:
    PgResult() = default;
    explicit PgResult(pg_result* result);

    bool isNull() const { return !result_; }
    int rowCount() const;
    int columnCount() const;
    int columnIndex(std::string_view name) const; // -1 when absent
    unsigned columnType(int column) const;        // the server's type OID
    bool isNullValue(int row, int column) const;
    std::string_view text(int row, int column) const;        // text format
    std::span<const std::byte> bytes(int row, int column) const; // binary format
    pg_result* get() const { return result_.get(); }

private:
    struct Clear { void operator()(pg_result* r) const; };
    std::unique_ptr<pg_result, Clear> result_;
};

} // namespace quorw::catalogue
