/*
 * Gives each test a scratch PostgreSQL database of its own. The constructor connects to the
 * server's postgres database from PG* environment settings, creates a uniquely named database and
 * points connection_ at it, optionally creating the ver table with column types chosen by the
 * caller. Tests then run SQL through exec, insert rows with a binary package, cut off sessions,
 * block new connections or add login roles. The destructor disconnects, force-drops the database
 * and then drops every role created through createRole; a failure there only logs a warning.
 * Server-side operations each open a fresh server connection rather than use connection_.
 */
#include "tests/support/PgTestDatabase.h"

#include "catalogue/CatalogueError.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include <libpq-fe.h>

#include <atomic>

namespace quorw::test {

using catalogue::CatalogueError;
using catalogue::CatalogueSettings;
using catalogue::PgConnection;
using catalogue::PgResult;
using catalogue::ResultFormat;

namespace {

// Doubles embedded double quotes and wraps the result, so a"b becomes "a""b".
QString quoted(const QString& identifier)
{
    QString text = identifier;
    text.replace(u'"', QStringLiteral("\"\""));
    return u'"' + text + u'"';
}

// Doubles embedded single quotes, so O'Brien becomes 'O''Brien'.
QString quotedLiteral(const QString& value)
{
    QString text = value;
    text.replace(u'\'', QStringLiteral("''"));
    return u'\'' + text + u'\'';
}

void check(PgResult& result, pg_conn* conn)
{
    // A null result is taken as a failure, and its message then comes from the connection rather
    // than from the result.
    const ExecStatusType status = result.isNull() ? PGRES_FATAL_ERROR : PQresultStatus(result.get());
    if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY)
        return;
    std::string message = result.isNull() ? PQerrorMessage(conn) : PQresultErrorMessage(result.get());
    // libpq messages end in newlines, which are stripped so the exception text is a single clean
    // line.
    while (!message.empty() && message.back() == '\n')
        message.pop_back();
    throw CatalogueError(message);
}

void execOn(PgConnection& connection, const QString& sql)
{
    connection.connect();
    PgResult result(PQexec(connection.handle(), sql.toUtf8().constData()));
    check(result, connection.handle());
}

} // namespace

bool PgTestDatabase::available()
{
    // True when any one of the three variables is set; PGPASSWORD alone does not count.
    return qEnvironmentVariableIsSet("PGHOST") || qEnvironmentVariableIsSet("PGPORT")
           || qEnvironmentVariableIsSet("PGUSER");
}

CatalogueSettings PgTestDatabase::serverSettings()
{
    CatalogueSettings s;
    s.server = qEnvironmentVariable("PGHOST", QStringLiteral("localhost"));
    s.port = qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt();
    s.database = QStringLiteral("postgres");
    s.username = qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    if (qEnvironmentVariableIsSet("PGPASSWORD"))
        s.password = qEnvironmentVariable("PGPASSWORD");
    return s;
}

PgTestDatabase::PgTestDatabase(const VerColumns& columns, bool createTable)
{
    static std::atomic<int> counter{0};
    // Process id, a per-process counter and eight zero-padded hex digits from the random
    // generator, for example quorw_test_4120_0_00a3f19c, so parallel test processes and leftovers
    // from earlier runs do not collide.
    name_ = QStringLiteral("quorw_test_%1_%2_%3")
                .arg(QCoreApplication::applicationPid())
                .arg(counter++)
                .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));

    PgConnection server;
    server.setSettings(serverSettings());
    // template0 lets the database be created as UTF8 whatever encoding template1 has.
    execOn(server, QStringLiteral("create database %1 encoding 'UTF8' template template0").arg(quoted(name_)));

    CatalogueSettings mine = serverSettings();
    mine.database = name_;
    connection_.setSettings(mine);
    if (createTable)
        exec(QStringLiteral("create table ver (aplicatie %1, data_ver %2, modificari %3, ver %4)")
                 .arg(columns.aplicatie, columns.dataVer, columns.modificari, columns.ver));
}

PgTestDatabase::~PgTestDatabase()
{
    // Disconnects first so that this object's own session is not among those the forced drop must
    // end.
    connection_.disconnect();
    try {
        PgConnection server;
        server.setSettings(serverSettings());
        execOn(server, QStringLiteral("drop database if exists %1 with (force)").arg(quoted(name_)));
        // Roles are dropped after the database, whose table grants would otherwise keep them in
        // use.
        for (const QString& role : roles_)
            execOn(server, QStringLiteral("drop role if exists %1").arg(quoted(role)));
    } catch (const std::exception& e) {
        qWarning("Could not drop test database %s: %s", qPrintable(name_), e.what());
    }
}

CatalogueSettings PgTestDatabase::settings() const { return connection_.settings(); }

void PgTestDatabase::exec(const QString& sql) { execOn(connection_, sql); }

PgResult PgTestDatabase::exec(const QString& sql, const std::vector<std::optional<std::string>>& parameters)
{
    // Parameters go as text; nullopt entries presumably become SQL NULL.
    return connection_.exec(sql.toStdString(), parameters, ResultFormat::Text);
}

QString PgTestDatabase::demoCataloguePath() { return QStringLiteral(QUORW_DEMO_CATALOGUE_SQL); }

void PgTestDatabase::loadDemoCatalogue()
{
    QFile file(demoCataloguePath());
    if (!file.open(QIODevice::ReadOnly))
        throw CatalogueError("Cannot read " + demoCataloguePath().toStdString() + ": "
                             + file.errorString().toStdString());
    // The whole file is sent as one PQexec call, which runs several statements separated by
    // semicolons.
    exec(QString::fromUtf8(file.readAll()));
}

void PgTestDatabase::insert(const QString& aplicatie, const QString& timestamp,
                            const std::optional<QString>& modificari, const QByteArray& package)
{
    connection_.connect();
    const QByteArray key = aplicatie.toUtf8();
    const QByteArray time = timestamp.toUtf8();
    const QByteArray notes = modificari ? modificari->toUtf8() : QByteArray();
    // A null pointer value sends SQL NULL when modificari is absent.
    const char* values[] = {key.constData(), time.constData(), modificari ? notes.constData() : nullptr,
                            package.constData()};
    const int lengths[] = {int(key.size()), int(time.size()), int(notes.size()), int(package.size())};
    // Only the package is sent in binary, where its length matters. libpq ignores the lengths of
    // the three text parameters.
    const int formats[] = {0, 0, 0, 1};
    PgResult result(PQexecParams(connection_.handle(),
                                 "insert into ver (aplicatie, data_ver, modificari, ver) "
                                 "values ($1, $2, $3, $4)",
                                 4, nullptr, values, lengths, formats, 0));
    check(result, connection_.handle());
}

int PgTestDatabase::terminateBackends()
{
    PgConnection server;
    server.setSettings(serverSettings());
    // Counts the sessions on this database that were actually terminated, leaving out the server
    // connection running the query.
    const PgResult result = server.exec(
        "select count(*) filter (where pg_terminate_backend(pid)) from pg_stat_activity "
        "where datname = $1 and pid <> pg_backend_pid()",
        {name_.toStdString()}, ResultFormat::Text);
    return std::stoi(std::string(result.text(0, 0)));
}

bool PgTestDatabase::terminateBackend(int pid)
{
    PgConnection server;
    server.setSettings(serverSettings());
    const PgResult result =
        server.exec("select pg_terminate_backend($1::integer)", {std::to_string(pid)}, ResultFormat::Text);
    // pg_terminate_backend answers with a boolean that text format renders as "t" or "f".
    return result.text(0, 0) == "t";
}

void PgTestDatabase::acceptConnections(bool accept)
{
    PgConnection server;
    server.setSettings(serverSettings());
    execOn(server, QStringLiteral("alter database %1 allow_connections %2")
                       .arg(quoted(name_), accept ? QStringLiteral("true") : QStringLiteral("false")));
}

void PgTestDatabase::createRole(const QString& role, const QString& password)
{
    PgConnection server;
    server.setSettings(serverSettings());
    // The password goes in as a quoted literal and the role name as a quoted identifier.
    execOn(server, QStringLiteral("create role %1 login password %2").arg(quoted(role), quotedLiteral(password)));
    roles_.append(role);
    // Grants select only on the tables that exist now, in this test's database.
    exec(QStringLiteral("grant select on all tables in schema public to %1").arg(quoted(role)));
}

} // namespace quorw::test
