#pragma once

// Plain libpq for the bench programs that prepare or probe the server beside
// the product's own connection layer: the handles freed on every path, a
// failed statement thrown with the server's message.

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorw::bench::pq {

struct Finish {
    void operator()(PGconn* c) const { PQfinish(c); }
};
using Connection = std::unique_ptr<PGconn, Finish>;

struct Clear {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, Clear>;

// The other PG* settings come from the environment, as for psql.
inline Connection connectTo(std::string_view database)
{
    const std::string name(database);
    const char* keys[] = {"dbname", nullptr};
    const char* values[] = {name.c_str(), nullptr};
    Connection connection(PQconnectdbParams(keys, values, 0));
    if (!connection || PQstatus(connection.get()) != CONNECTION_OK)
        throw std::runtime_error(connection ? PQerrorMessage(connection.get()) : "out of memory");
    return connection;
}

// Parameters are text unless `formats` says otherwise; `lengths` is needed
// for binary ones only.
inline Result exec(PGconn* connection, const std::string& sql, std::vector<const char*> parameters = {},
                   std::vector<int> lengths = {}, std::vector<int> formats = {}, int resultFormat = 0)
{
    Result result(PQexecParams(connection, sql.c_str(), static_cast<int>(parameters.size()), nullptr,
                               parameters.data(), lengths.empty() ? nullptr : lengths.data(),
                               formats.empty() ? nullptr : formats.data(), resultFormat));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(connection));
    return result;
}

} // namespace quorw::bench::pq
