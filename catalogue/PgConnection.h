#pragma once

#include "catalogue/CatalogueSettings.h"
#include "catalogue/PgResult.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;

namespace quorw::catalogue {

enum class ResultFormat { Text = 0, Binary = 1 };

// One bound parameter: text the server converts to the inferred type, raw
// bytes for bytea, or NULL. The bytes are not copied: they must outlive the call.
struct PgParameter {
    std::optional<std::span<const std::byte>> value;
    bool binary = false;

    static PgParameter text(std::string_view text);
    static PgParameter bytes(std::span<const std::byte> bytes);
    static PgParameter null() { return {}; }
};

// One connection to the catalogue (PgConnQuor_Gen). A failed call throws
// ConnectionError (no session: unreachable, login refused, dropped) or
// QueryError (the server refused the statement), with libpq's or the
// server's text.
class PgConnection {
public:
    PgConnection();
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void setSettings(const CatalogueSettings& settings);
    const CatalogueSettings& settings() const;

    void connect();    // no-op when connected
    void disconnect(); // no-op when not connected
    bool connected() const;

    // Runs one statement with its parameters bound ($1, $2 ... in order; a
    // null optional binds SQL NULL; every parameter goes as text with the type
    // left for the server to infer). Connects first when not connected.
    PgResult exec(const std::string& sql,
                  const std::vector<std::optional<std::string>>& parameters,
                  ResultFormat format);
    // exec() for parameters that may also be raw bytes.
    PgResult execStatement(const std::string& sql, std::span<const PgParameter> parameters,
                           ResultFormat format);

    // exec() for a statement that only reads, so may run twice. With
    // setReconnectDroppedReads(true), a session that was idle and turns out
    // to have been dropped (the server ended it, a NAT or VPN forgot it) is
    // connected again once and the statement repeated; only then does its
    // error, or the reconnect's, reach the caller.
    PgResult execRead(const std::string& sql,
                      const std::vector<std::optional<std::string>>& parameters,
                      ResultFormat format);
    void setReconnectDroppedReads(bool on); // off by default
    bool reconnectsDroppedReads() const { return reconnectDroppedReads_; }

    pg_conn* handle() const;

private:
    // The error of a statement whose `result` failed on this connection:
    // ConnectionError when the session is gone, else QueryError with the
    // server's SQLSTATE.
    [[noreturn]] void throwStatementFailure(const PgResult& result) const;

    bool reconnectDroppedReads_ = false;
    CatalogueSettings settings_;
    struct Finish { void operator()(pg_conn* c) const; };
    std::unique_ptr<pg_conn, Finish> conn_;
};

} // namespace quorw::catalogue
