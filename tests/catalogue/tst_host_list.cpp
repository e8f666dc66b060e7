/*
 * Checks that a catalogue connection given several hosts in its Server setting is served by the
 * first host that answers, and that when none answers the ConnectionError text names every host
 * tried. Each case writes an ini file into a temporary folder through settingsWithServer, which
 * copies the test server's port, database, user and password beside the chosen Server value and
 * reads the file back with CatalogueSettings::fromIniFile, so the list passes through the real
 * settings parser. The hosts that fail are a folder with no socket in it, a name that cannot
 * resolve, and a SilentServer folder whose socket accepts connections but never replies.
 */
#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueSettings.h"
#include "catalogue/PgConnection.h"
#include "tests/support/PgTestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <libpq-fe.h>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quorw::catalogue;
using quorw::test::PgTestDatabase;

// Server=first,second in UpdateQUORw.ini: the program is served by the first
// host that answers. The second is the test server; the first is a server
// that is down in one of the ways a real one is.
class HostListTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // A folder whose socket takes connections and never says a word, as a
    // server does that hangs or sits behind a firewall dropping packets.
    class SilentServer {
    public:
        explicit SilentServer(const QString& folder, int port)
        {
            // libpq treats a host that is a folder as the place of a Unix socket named
            // .s.PGSQL.<port>, so the name is built from the same port the test server uses.
            const QByteArray path = QFile::encodeName(folder) + "/.s.PGSQL." + QByteArray::number(port);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // address is zero-filled and ">=" keeps one byte free, so the copied path always stays
            // zero-terminated inside sun_path.
            if (static_cast<size_t>(path.size()) >= sizeof address.sun_path)
                qFatal("socket path too long: %s", path.constData());
            memcpy(address.sun_path, path.constData(), path.size());
            // Nothing ever calls accept or reads, so a client's connect completes into the listen
            // queue of 8 and then waits for a reply that never comes.
            socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (socket_ < 0 || bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                || listen(socket_, 8) != 0)
                qFatal("cannot listen on %s", path.constData());
        }
        ~SilentServer() { close(socket_); }
        // Copying is deleted so that exactly one object owns, and closes, the descriptor.
        SilentServer(const SilentServer&) = delete;
        SilentServer& operator=(const SilentServer&) = delete;

    private:
        int socket_ = -1;
    };

    // Returns the test server's settings with only Server replaced, read back from a freshly
    // truncated UpdateQUORw.ini in dir_, so every call starts from an empty file.
    CatalogueSettings settingsWithServer(const QByteArray& server)
    {
        const CatalogueSettings test = PgTestDatabase::serverSettings();
        const QString path = dir_.filePath(QStringLiteral("UpdateQUORw.ini"));
        QFile ini(path);
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        ini.write("[Catalogue]\nServer=" + server + "\nPort=" + QByteArray::number(test.port) + "\nDatabase="
                  + test.database.toUtf8() + "\nUsername=" + test.username.toUtf8() + "\n");
        // Password is optional; with none set the line is left out of the file.
        if (test.password)
            ini.write("Password=" + test.password->toUtf8() + "\n");
        ini.close();
        return CatalogueSettings::fromIniFile(path);
    }

private slots:
    void init() { QUORW_REQUIRE_PG(); }

    void firstHostThatAnswersServes_data()
    {
        QTest::addColumn<QString>("down"); // "silent": a socket that never answers

        // A folder path holding no socket file, so nothing listens there.
        QTest::newRow("nothing listening") << dir_.filePath(QStringLiteral("no-server"));
        // The .invalid top-level domain is reserved and never resolves.
        QTest::newRow("unknown name") << QStringLiteral("catalog.invalid");
        // A marker only: the test swaps it for a real folder and starts a SilentServer there.
        QTest::newRow("silent server") << QStringLiteral("silent");
    }

    void firstHostThatAnswersServes()
    {
        QFETCH(QString, down);
        const QString up = PgTestDatabase::serverSettings().server;
        // Declared before the connection and kept to the end of the test, so the silent socket
        // stays open for as long as the connection attempt lasts.
        std::unique_ptr<SilentServer> silent;
        if (down == QStringLiteral("silent")) {
            down = dir_.filePath(QStringLiteral("silent"));
            QVERIFY(QDir().mkpath(down));
            silent = std::make_unique<SilentServer>(down, PgTestDatabase::serverSettings().port);
        }

        PgConnection connection;
        // The spaces around the comma are part of the setting; the PQhost check below expects the
        // host actually used to equal the test server's name exactly, without them.
        connection.setSettings(settingsWithServer(down.toUtf8() + " , " + up.toUtf8()));
        connection.connect();
        QVERIFY(connection.connected());
        // PQhost names the host the connection actually ended up on, proving the failing first
        // entry was passed over.
        QCOMPARE(QString::fromUtf8(PQhost(connection.handle())), up);
        const PgResult one = connection.exec("select 1", {}, ResultFormat::Text);
        QCOMPARE(QByteArray(PQgetvalue(one.get(), 0, 0)), QByteArray("1"));
    }

    void noHostAnsweringNamesEach()
    {
        const QString folder = dir_.filePath(QStringLiteral("no-server"));
        PgConnection connection;
        connection.setSettings(settingsWithServer(folder.toUtf8() + ",catalog.invalid"));
        try {
            connection.connect();
            // Reached only if connect returned without throwing.
            QFAIL("connected");
        } catch (const ConnectionError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(folder), e.what());
            QVERIFY2(text.contains(QStringLiteral("catalog.invalid")), e.what());
        }
        // A failed connect must leave the object reporting no connection.
        QVERIFY(!connection.connected());
    }
};

QTEST_GUILESS_MAIN(HostListTest)
#include "tst_host_list.moc"
