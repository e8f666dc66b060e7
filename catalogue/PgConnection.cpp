#include "catalogue/PgConnection.h"

#include "catalogue/CatalogueError.h"

#include <libpq-fe.h>

#include <utility>

namespace quorw::catalogue {

namespace {

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// libpq does not quote the password in its messages; this keeps it so if a
// future libpq, a proxy or the server ever echoes it.
std::string withoutPassword(std::string text, const std::optional<QString>& password)
{
    if (!password || password->isEmpty())
        return text;
    const std::string secret = password->toStdString();
    for (auto at = text.find(secret); at != std::string::npos; at = text.find(secret, at + 3))
        text.replace(at, secret.size(), "***");
    return text;
}

constexpr std::pair<const char*, const char*> kKeepalive[] = {
    {"keepalives", "1"},        {"keepalives_idle", "10"},      {"keepalives_interval", "5"},
    {"keepalives_count", "3"},  {"tcp_user_timeout", "30000"},
};

} // namespace

void PgConnection::Finish::operator()(pg_conn* c) const { PQfinish(c); }

PgConnection::PgConnection() = default;
PgConnection::~PgConnection() = default;

void PgConnection::setSettings(const CatalogueSettings& settings) { settings_ = settings; }

const CatalogueSettings& PgConnection::settings() const { return settings_; }

bool PgConnection::connected() const
{
    return conn_ && PQstatus(conn_.get()) == CONNECTION_OK;
}

void PgConnection::connect()
{
    if (connected())
        return;
    conn_.reset();

    const std::string host = settings_.server.toStdString();
    const std::string port = std::to_string(settings_.port);
    const std::string dbname = settings_.database.toStdString();
    const std::string user = settings_.username.toStdString();
    const std::string sslmode = settings_.sslMode.toStdString();
    const std::string password = settings_.password ? settings_.password->toStdString() : std::string();

    std::vector<const char*> keys{"host", "port", "dbname", "user", "sslmode",
                                  "client_encoding", "options", "application_name",
                                  "connect_timeout"};
    std::vector<const char*> values{host.c_str(), port.c_str(), dbname.c_str(), user.c_str(),
                                    sslmode.c_str(), "UTF8", "-c DateStyle=ISO,YMD -c IntervalStyle=postgres",
                                    "UpdateQUORw", "15"};
    // A link that died (a NAT or VPN that forgot the session, a cable pulled)
    // is noticed within about 30 s instead of the system's minutes: probes
    // after 10 s idle, every 5 s, 3 unanswered end it; unacknowledged data
    // ends it after 30 s.
    for (const auto& [key, value] : kKeepalive) {
        keys.push_back(key);
        values.push_back(value);
    }
    if (settings_.password) {
        keys.push_back("password");
        values.push_back(password.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);

    std::unique_ptr<pg_conn, Finish> conn(PQconnectdbParams(keys.data(), values.data(), 0));
    if (!conn)
        throw ConnectionError("libpq: out of memory");
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw ConnectionError(withoutPassword(trimmed(PQerrorMessage(conn.get())), settings_.password));
    conn_ = std::move(conn);
}

void PgConnection::disconnect() { conn_.reset(); }

PgParameter PgParameter::text(std::string_view text)
{
    return {std::span<const std::byte>(reinterpret_cast<const std::byte*>(text.data()), text.size()), false};
}

PgParameter PgParameter::bytes(std::span<const std::byte> bytes) { return {bytes, true}; }

PgResult PgConnection::exec(const std::string& sql,
                            const std::vector<std::optional<std::string>>& parameters,
                            ResultFormat format)
{
    std::vector<PgParameter> bound;
    bound.reserve(parameters.size());
    for (const auto& p : parameters)
        bound.push_back(p ? PgParameter::text(*p) : PgParameter::null());
    return execStatement(sql, bound, format);
}

PgResult PgConnection::execStatement(const std::string& sql, std::span<const PgParameter> parameters,
                                     ResultFormat format)
{
    connect();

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

    PgResult result(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr,
                                 values.data(), lengths.data(), formats.data(), static_cast<int>(format)));
    const ExecStatusType status = result.isNull() ? PGRES_FATAL_ERROR : PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)
        return result;

    // A connection the server dropped stays dropped; the next call connects
    // anew. Forgotten once its error has been read off it.
    struct ForgetDropped {
        std::unique_ptr<pg_conn, Finish>& conn;
        ~ForgetDropped()
        {
            if (PQstatus(conn.get()) != CONNECTION_OK)
                conn.reset();
        }
    } forgetDropped{conn_};
    throwStatementFailure(result);
}

void PgConnection::throwStatementFailure(const PgResult& result) const
{
    const ExecStatusType status = result.isNull() ? PGRES_FATAL_ERROR : PQresultStatus(result.get());
    std::string message = result.isNull() ? std::string() : trimmed(PQresultErrorMessage(result.get()));
    if (message.empty())
        message = trimmed(PQerrorMessage(conn_.get()));
    if (message.empty())
        message = PQresStatus(status);
    message = withoutPassword(std::move(message), settings_.password);
    if (PQstatus(conn_.get()) != CONNECTION_OK)
        throw ConnectionError(message);
    const char* state = result.isNull() ? nullptr : PQresultErrorField(result.get(), PG_DIAG_SQLSTATE);
    throw QueryError(message, state ? state : "");
}

PgResult PgConnection::execRead(const std::string& sql,
                                const std::vector<std::optional<std::string>>& parameters,
                                ResultFormat format)
{
    // Only a session that was there and idle before the call may be replaced:
    // inside a transaction the repeat would run outside it, and a connect that
    // fails, or a statement the server refuses, is reported as it is.
    const bool idleBefore = reconnectDroppedReads_ && connected()
                            && PQtransactionStatus(conn_.get()) == PQTRANS_IDLE;
    try {
        return exec(sql, parameters, format);
    } catch (const ConnectionError&) {
        if (!idleBefore || connected())
            throw;
    }
    return exec(sql, parameters, format);
}

void PgConnection::setReconnectDroppedReads(bool on) { reconnectDroppedReads_ = on; }

pg_conn* PgConnection::handle() const { return conn_.get(); }

} // namespace quorw::catalogue
