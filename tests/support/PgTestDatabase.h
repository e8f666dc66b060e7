#pragma once

// A throw-away catalogue database for tests that need a real server.
//
// The server is the one the PG* environment variables name (pg_virtualenv
// sets PGHOST, PGPORT, PGUSER and PGPASSWORD). Each PgTestDatabase creates a
// database of its own with a unique name, holding table `ver`, and drops it
// (with any connection still open on it) when it is destroyed, so test cases
// never see each other's rows.
//
//     QUORW_REQUIRE_PG();                       // skips without a server
//     PgTestDatabase db;                        // ver(aplicatie text, data_ver timestamp, ...)
//     db.insert("Ledger", "2017-03-08 10:15:30.123456", "Note", QByteArray("MZ"));
//     PgConnection connection;
//     connection.setSettings(db.settings());   // the catalogue layer's view of it
//
// Every method throws quorw::catalogue::CatalogueError with the server's text
// when the server refuses.

#include "catalogue/CatalogueSettings.h"
#include "catalogue/PgConnection.h"

#include <QByteArray>
#include <QString>
#include <QTest>

#include <optional>

namespace quorw::test {

// Server-side types of the columns of `ver`; any type PostgreSQL accepts.
struct VerColumns {
    QString aplicatie = QStringLiteral("text");
    QString dataVer = QStringLiteral("timestamp");
    QString modificari = QStringLiteral("text");
    QString ver = QStringLiteral("bytea");
};

class PgTestDatabase {
public:
    // True when the PG* environment names a server.
    static bool available();

    // Creates the database and, unless `createTable` is false, table `ver`.
    explicit PgTestDatabase(const VerColumns& columns = VerColumns(), bool createTable = true);
    ~PgTestDatabase(); // drops the database; never throws
    PgTestDatabase(const PgTestDatabase&) = delete;
    PgTestDatabase& operator=(const PgTestDatabase&) = delete;

    const QString& name() const { return name_; }

    // Settings that reach this database as the PG* user (password included).
    catalogue::CatalogueSettings settings() const;
    // The same server's maintenance database "postgres", as the PG* user.
    static catalogue::CatalogueSettings serverSettings();

    // Runs SQL text in this database, several statements allowed, no parameters.
    void exec(const QString& sql);
    // Runs one statement with $1, $2 ... bound as text (nullopt: NULL).
    catalogue::PgResult exec(const QString& sql, const std::vector<std::optional<std::string>>& parameters);

    // Runs scripts/demo-catalogue.sql in this database.
    void loadDemoCatalogue();
    static QString demoCataloguePath();

    // Inserts one version; `timestamp` is text the column's type reads
    // ("2017-03-08 10:15:30.123456", "... +02" for timestamptz); the package
    // goes as binary, so every byte value arrives unchanged.
    void insert(const QString& aplicatie, const QString& timestamp,
                const std::optional<QString>& modificari, const QByteArray& package);

    // Ends every other session on this database (pg_terminate_backend), as an
    // administrator or a server restart would; returns how many ended.
    int terminateBackends();

    // Ends one server process (pg_terminate_backend); false when it was not there.
    static bool terminateBackend(int pid);

    // Lets new sessions in, or turns every new one away with the server's
    // "not currently accepting connections" (a catalogue that stays down);
    // sessions already open go on.
    void acceptConnections(bool accept);

    // Creates a login role with this password, dropped with the database.
    void createRole(const QString& role, const QString& password);

private:
    QString name_;
    QStringList roles_;
    catalogue::PgConnection connection_;
};

} // namespace quorw::test

// Skips the current Qt Test function when no PostgreSQL server is configured.
#define QUORW_REQUIRE_PG()                                                                         \
    do {                                                                                           \
        if (!::quorw::test::PgTestDatabase::available())                                           \
            QSKIP("No PostgreSQL server: run under pg_virtualenv (PGHOST/PGPORT/PGUSER unset).");  \
    } while (false)
