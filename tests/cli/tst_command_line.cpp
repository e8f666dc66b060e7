// The command line as an administrator meets it: the real executable started
// as a process in a program directory of its own, with its own
// UpdateQUORw.ini beside a copy of the executable, against a real catalogue.

#include "tests/support/PgTestDatabase.h"
#include "tests/support/SignedCatalogue.h"

#include "install/InstallMessages.h"
#include "install/InstalledVersions.h"
#include "install/platform/Platform.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <memory>

using namespace quorw;
using quorw::test::PgTestDatabase;

namespace {

// The outcome of one finished updater process, with both output streams decoded as UTF-8.
struct Run {
    int exitCode = -1;
    QString out;
    QString err;
};

// Builds the settings file's [Catalogue] section from the test database's settings, an absent
// password giving an empty value, with more appended after it. The three string fields go through
// one multi-argument arg() call, which substitutes them in a single pass, so a percent sign
// followed by digits inside a value is not expanded again.
QString settingsText(const catalogue::CatalogueSettings& s, const QString& more = {})
{
    return QStringLiteral("[Catalogue]\nServer=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=%5\n")
               .arg(s.server)
               .arg(s.port)
               .arg(s.database, s.username, s.password.value_or(QString()))
         + more;
}

// libpq's environment would reach the catalogue without the settings file;
// the program must use the file alone.
QProcessEnvironment environmentWithoutLibpq()
{
    // Starts from the runner's own environment and drops every variable whose name begins with PG,
    // the prefix libpq reads for its host, port, user and password defaults, so a wrong or missing
    // line in the settings file cannot be masked.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : env.keys()) {
        if (name.startsWith(QStringLiteral("PG")))
            env.remove(name);
    }
    return env;
}

// A program directory with a copy of the updater and its settings file.
class ProgramFolder {
public:
    // Copies the built updater, whose path comes from QUORW_UPDATER_EXE, into a new temporary
    // directory, makes the copy executable by its owner and writes the settings file beside it.
    // Any failure stops the whole test program through qFatal, since no test can run without this
    // folder.
    explicit ProgramFolder(const QString& settings)
    {
        const QString exe = dir_.filePath(QStringLiteral("UpdateQUORw"));
        if (!dir_.isValid() || !QFile::copy(QStringLiteral(QUORW_UPDATER_EXE), exe)
            || !QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qFatal("cannot set up a program directory");
        write(QStringLiteral("UpdateQUORw.ini"), settings.toUtf8());
    }

    QString path(const QString& name) const { return dir_.filePath(name); }
    bool exists(const QString& name) const { return QFile::exists(path(name)); }
    // A missing file reads as the marker <missing> rather than as empty bytes, so a comparison
    // with expected content fails even when that content is empty.
    QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Creates parent folders first, so nested names such as rpt_quor/Rv_Customer_Billing.rav work,
    // and truncates an existing file; a failed open or a short write stops the test program.
    void write(const QString& name, const QByteArray& content) const
    {
        QDir(dir_.path()).mkpath(QFileInfo(path(name)).path());
        QFile file(path(name));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(name));
    }
    // Loads the folder's installed-versions record, sets or replaces the entry for key with a time
    // in the server's spaced form and saves it, so entries recorded earlier survive.
    void recordInstalled(const std::string& key, const std::string& time) const
    {
        const platform::Path directory = platform::pathFromUtf8(dir_.path().toStdString());
        install::InstalledVersions installed = install::InstalledVersions::load(directory);
        installed.set({{key, time}, std::string(64, 'a')});
        installed.save(directory);
    }
    // Reads the record from disk afresh on each call and gives nullopt when the key has no entry,
    // which is how tests tell a refused install from a recorded one.
    std::optional<std::string> installedTime(const std::string& key) const
    {
        const auto installed =
            install::InstalledVersions::load(platform::pathFromUtf8(dir_.path().toStdString()));
        const install::InstalledVersion* found = installed.find(key);
        return found ? std::optional(found->version.time) : std::nullopt;
    }

    // Every file and folder, hidden ones too, with the bytes of each file.
    QMap<QString, QByteArray> snapshot() const
    {
        // Keyed by path relative to the folder. Directories get a trailing slash and no bytes, so
        // an added or removed empty folder still changes the map. QMap keeps keys sorted, so two
        // snapshots compare regardless of iteration order.
        QMap<QString, QByteArray> entries;
        QDirIterator it(dir_.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            const QString name = QDir(dir_.path()).relativeFilePath(entry.filePath());
            entries.insert(entry.isDir() ? name + u'/' : name, entry.isDir() ? QByteArray() : read(name));
        }
        return entries;
    }

    // The snapshot without the lock file, which a command that may install leaves behind.
    QMap<QString, QByteArray> snapshotApartFromLock() const
    {
        QMap<QString, QByteArray> entries = snapshot();
        entries.remove(QStringLiteral("UpdateQUORw.lock"));
        return entries;
    }

    // Environment and working directory are set before start(), so the updater runs with the
    // program folder as its current directory; a process that cannot start stops the test program.
    void start(QProcess& process, const QStringList& arguments) const
    {
        process.setProcessEnvironment(environmentWithoutLibpq());
        process.setWorkingDirectory(dir_.path());
        process.start(path(QStringLiteral("UpdateQUORw")), arguments);
        if (!process.waitForStarted())
            qFatal("the updater did not start");
    }

    // Waits up to 120000 ms, two minutes, for the updater to end. A timeout or crash stops the
    // test program, because the exit code means nothing unless the process exited normally. Output
    // is read only after the end; QProcess buffers both channels meanwhile.
    Run run(const QStringList& arguments) const
    {
        QProcess process;
        start(process, arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            qFatal("UpdateQUORw %s did not end normally", qPrintable(arguments.join(u' ')));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

private:
    // QTemporaryDir removes the directory with its contents when the ProgramFolder is destroyed.
    QTemporaryDir dir_;
};

// Fails the test when a Run's exit code differs, putting the code and both output streams in the
// failure message so the updater's own explanation shows in the log.
#define QCOMPARE_RUN(run, code)                                                                    \
    QVERIFY2((run).exitCode == (code),                                                             \
             qPrintable(QStringLiteral("exit %1\nout: %2\nerr: %3").arg((run).exitCode).arg((run).out, (run).err)))

// Waits for a file the package writes, without a fixed pause.
bool appears(const ProgramFolder& folder, const QString& name)
{
    // Polls with QTest::qWaitFor, which keeps processing events between checks, and returns false
    // after 30000 ms, so callers wrap it in QVERIFY.
    return QTest::qWaitFor([&] { return folder.exists(name); }, 30000);
}

} // namespace

// Each test creates its own PgTestDatabase and ProgramFolder, so no state passes from one test to
// the next, and every command goes through the real executable started as a separate process.
class CommandLineTest : public QObject {
    Q_OBJECT

    // Customers, Ledger (two versions) and Treasury.
    static void seedThreeModules(PgTestDatabase& db)
    {
        // Ledger's two rows give the listings a latest and a previous version. The fractions .5
        // and .123456 check that times print with six fraction digits, 10:15:30.5 as
        // 10:15:30.500000.
        db.insert(QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), std::nullopt, "customers");
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2016-05-01 08:00:00"), std::nullopt, "ledger old");
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30.5"), std::nullopt, "ledger new");
        db.insert(QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20.123456"), std::nullopt, "treasury");
    }

private slots:
    // Each row gives arguments and the expected exit code. stdout and stderr are compared exactly
    // unless their column holds a null string; then every outHas fragment must appear in stdout,
    // and the errHas fragment in stderr.
    void commandsAnswerAsDocumented_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");      // exactly; a null string: see outHas
        QTest::addColumn<QStringList>("outHas");
        QTest::addColumn<QString>("err");      // exactly; a null string: see errHas
        QTest::addColumn<QString>("errHas");

        // One row per key with its latest time and the time recorded as installed, or - when none
        // is. Keys are padded to the longest, nine characters for Customers and Treasury, plus two
        // spaces. Times print with a T and six fraction digits even when stored without a
        // fraction.
        QTest::newRow("list") << QStringList{"--list"} << 0
                              << "Customers  2017-01-01T10:00:00.000000  -\n"
                                 "Ledger     2017-03-08T10:15:30.500000  2016-05-01T08:00:00.000000\n"
                                 "Treasury   2017-02-27T15:48:20.123456  -\n"
                              << QStringList{} << "" << QString();
        // Only the key's versions are listed, newest first, each row repeating the recorded
        // installed time; padding is Ledger's six letters plus two spaces.
        QTest::newRow("history, newest first") << QStringList{"--history", "Ledger"} << 0
                                               << "Ledger  2017-03-08T10:15:30.500000  2016-05-01T08:00:00.000000\n"
                                                  "Ledger  2016-05-01T08:00:00.000000  2016-05-01T08:00:00.000000\n"
                                               << QStringList{} << "" << QString();
        // A key with no versions is not an error: exit 0, empty stdout, and the notice on stderr.
        QTest::newRow("history of a key without versions")
            << QStringList{"--history", "Nobody"} << 0 << "" << QStringList{} << QString()
            << "the catalogue has no version of Nobody";
        // Only Ledger is proposed: it is the one module with a file in the folder, and its
        // recorded time is older than the catalogue's latest.
        QTest::newRow("dry run of an update")
            << QStringList{"--update", "--dry-run"} << 0
            << "would install Ledger 2017-03-08T10:15:30.500000 (installed 2016-05-01T08:00:00.000000)\n"
            << QStringList{} << "" << QString();
        // --install accepts a space between date and time, and a dry run proposes a version even
        // when it equals the recorded one.
        QTest::newRow("dry run of an older version")
            << QStringList{"--install", "Ledger@2016-05-01 08:00:00", "--dry-run"} << 0
            << "would install Ledger 2016-05-01T08:00:00.000000 (installed 2016-05-01T08:00:00.000000)\n"
            << QStringList{} << "" << QString();
        // Refusals go to stdout with exit 1. The typed time, here with a T separator, is echoed in
        // the six-digit form.
        QTest::newRow("a version that does not exist")
            << QStringList{"--install", "Ledger@2000-01-01T00:00:00"} << 1
            << "refused Ledger 2000-01-01T00:00:00.000000: the catalogue has no such version\n" << QStringList{}
            << "" << QString();
        // Payroll is a key the updater knows but the seeded catalogue lacks, so it is refused for
        // want of versions rather than as unknown.
        QTest::newRow("a known key the catalogue lacks")
            << QStringList{"--install", "Payroll"} << 1 << "refused Payroll: the catalogue has no version of Payroll\n"
            << QStringList{} << "" << QString();
        QTest::newRow("a key the updater does not install")
            << QStringList{"--install", "NewModule"} << 1 << "refused NewModule: not a package this updater installs\n"
            << QStringList{} << "" << QString();
        // Keys match case-sensitively, so ledger is not Ledger.
        QTest::newRow("a key in other letters")
            << QStringList{"--install", "ledger"} << 1 << "refused ledger: not a package this updater installs\n"
            << QStringList{} << "" << QString();
        // A usage error gives exit 2, nothing on stdout and two lines on stderr, even when a valid
        // option precedes the unknown one.
        QTest::newRow("wrong usage") << QStringList{"--list", "--frob"} << 2 << "" << QStringList{}
                                     << "UpdateQUORw: unknown option '--frob'\nTry 'UpdateQUORw --help'.\n"
                                     << QString();
        // Help is checked by fragments, among them the meanings of exit codes 3 and 4 that later
        // tests rely on.
        QTest::newRow("help") << QStringList{"--help"} << 0 << QString()
                              << QStringList{"--history KEY [--json]", "--install KEY[@TIME]", "--update [--all]",
                                             "3  the catalogue cannot be reached",
                                             "4  another updater holds the program directory"}
                              << "" << QString();
        // QUORW_VERSION is joined to the literal at compile time, so the row follows whatever
        // version the build defines.
        QTest::newRow("version") << QStringList{"--version"} << 0 << "UpdateQUORw " QUORW_VERSION "\n"
                                 << QStringList{} << "" << QString();
    }

    void commandsAnswerAsDocumented()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QStringList, outHas);
        QFETCH(QString, err);
        QFETCH(QString, errHas);
        QUORW_REQUIRE_PG();

        PgTestDatabase db;
        seedThreeModules(db);
        ProgramFolder folder(settingsText(db.settings()));
        // Ledger.exe, together with a record at the older time, makes Ledger the only update
        // candidate. The snapshot taken next lets the test show that no row writes anything.
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");
        folder.recordInstalled("Ledger", "2016-05-01 08:00:00.000000");
        QMap<QString, QByteArray> before = folder.snapshot();

        const Run run = folder.run(arguments);
        QCOMPARE_RUN(run, exitCode);
        if (!out.isNull())
            QCOMPARE(run.out, out);
        for (const QString& part : outHas)
            QVERIFY2(run.out.contains(part), qPrintable(run.out));
        if (!err.isNull())
            QCOMPARE(run.err, err);
        else
            QVERIFY2(run.err.contains(errHas), qPrintable(run.err));
        QCOMPARE(folder.snapshotApartFromLock(), before); // none of these installs anything
    }

    void listingsAsJson()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        seedThreeModules(db);
        // Whatever a key holds must come back as the same string.
        const QString oddKey = QStringLiteral("Mod\"ul \\ nou\n\tă€😀");
        // A time one microsecond past midnight checks that the smallest fraction survives into the
        // listing.
        db.insert(oddKey, QStringLiteral("2018-01-01 00:00:00.000001"), std::nullopt, "odd");
        ProgramFolder folder(settingsText(db.settings()));
        // Treasury is recorded at exactly the catalogue's time, so its instalat field must equal
        // data_ver; keys without a record give JSON null.
        folder.recordInstalled("Treasury", "2017-02-27 15:48:20.123456");

        const auto object = [](const QString& key, const QString& dataVer, const QJsonValue& installed) {
            return QJsonObject{{QStringLiteral("aplicatie"), key},
                               {QStringLiteral("data_ver"), dataVer},
                               {QStringLiteral("instalat"), installed}};
        };
        const QJsonValue none(QJsonValue::Null);

        Run run = folder.run({QStringLiteral("--list"), QStringLiteral("--json")});
        QCOMPARE_RUN(run, 0);
        // The whole output must parse as JSON without error before its array is taken.
        QJsonParseError error;
        QJsonDocument listed = QJsonDocument::fromJson(run.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        QJsonArray rows = listed.array();
        // The catalogue's order for the odd key depends on the server's
        // collation; the other rows keep theirs.
        QJsonArray ordinary;
        QJsonObject odd;
        for (const QJsonValue& row : rows) {
            if (row.toObject().value(QStringLiteral("aplicatie")).toString() == oddKey)
                odd = row.toObject();
            else
                ordinary.append(row);
        }
        // Five catalogue rows give four listed rows: Ledger appears once, with its latest time
        // only.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(ordinary, (QJsonArray{object(QStringLiteral("Customers"), QStringLiteral("2017-01-01T10:00:00.000000"), none),
                                       object(QStringLiteral("Ledger"), QStringLiteral("2017-03-08T10:15:30.500000"), none),
                                       object(QStringLiteral("Treasury"), QStringLiteral("2017-02-27T15:48:20.123456"),
                                              QStringLiteral("2017-02-27T15:48:20.123456"))}));
        QCOMPARE(odd, object(oddKey, QStringLiteral("2018-01-01T00:00:00.000001"), none));

        run = folder.run({QStringLiteral("--history"), QStringLiteral("Ledger"), QStringLiteral("--json")});
        QCOMPARE_RUN(run, 0);
        // Neither Ledger row has an installed time, because only Treasury was recorded in this
        // folder.
        QCOMPARE(QJsonDocument::fromJson(run.out.toUtf8()).array(),
                 (QJsonArray{object(QStringLiteral("Ledger"), QStringLiteral("2017-03-08T10:15:30.500000"), none),
                             object(QStringLiteral("Ledger"), QStringLiteral("2016-05-01T08:00:00.000000"), none)}));

        run = folder.run({QStringLiteral("--history"), QStringLiteral("Nobody"), QStringLiteral("--json")});
        QCOMPARE_RUN(run, 0);
        // An unknown key gives an empty JSON array with exit 0.
        QCOMPARE(run.out, QStringLiteral("[]\n"));

        // In plain text the odd key cannot break its row in two.
        run = folder.run({QStringLiteral("--list")});
        QCOMPARE_RUN(run, 0);
        // Four newlines mean four rows. The expected row shows the newline and the tab each as a
        // space, and the odd key, being the longest, is followed only by the two separating
        // spaces.
        QCOMPARE(run.out.count(u'\n'), 4);
        QVERIFY(run.out.contains(QStringLiteral("Mod\"ul \\ nou  ă€😀  2018-01-01T00:00:00.000001  -\n")));
    }

    // rpt_quor's package is a shell script, and its folder holds a customer's own file that no
    // step may touch. An existing log and a record for Ledger complete the state that all three
    // dry runs must leave byte for byte.
    void dryRunChangesNothing()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        seedThreeModules(db);
        db.insert(QStringLiteral("rpt_quor"), QStringLiteral("2017-04-01 09:00:00"), std::nullopt, "#!/bin/sh\nexit 0\n");
        ProgramFolder folder(settingsText(db.settings()));
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");
        folder.write(QStringLiteral("Treasury.exe"), "treasury old");
        folder.write(QStringLiteral("rpt_quor.exe"), "reports old");
        folder.write(QStringLiteral("rpt_quor/Rv_Customer_Billing.rav"), "the customer's own layout");
        folder.write(QStringLiteral("UpdateQUORw.log"), "{\"result\":\"installed\"}\n");
        folder.recordInstalled("Ledger", "2016-05-01 08:00:00.000000");
        const QMap<QString, QByteArray> before = folder.snapshot();

        Run run = folder.run({QStringLiteral("--update"), QStringLiteral("--dry-run")});
        QCOMPARE_RUN(run, 0);
        // Treasury and rpt_quor have files but no record, so their installed version is unknown
        // and they are proposed; Customers has no file and is left out.
        QCOMPARE(run.out, QStringLiteral(
                              "would install Ledger 2017-03-08T10:15:30.500000 (installed 2016-05-01T08:00:00.000000)\n"
                              "would install Treasury 2017-02-27T15:48:20.123456 (installed version unknown)\n"
                              "would install rpt_quor 2017-04-01T09:00:00.000000 (installed version unknown)\n"));
        run = folder.run({QStringLiteral("--update"), QStringLiteral("--all"), QStringLiteral("--dry-run")});
        QCOMPARE_RUN(run, 0);
        // --all proposes every catalogue key whether or not its file is present: four, counting
        // Customers.
        QCOMPARE(run.out.count(QStringLiteral("would install ")), 4);
        QVERIFY(run.out.contains(QStringLiteral("would install Customers 2017-01-01T10:00:00.000000")));
        run = folder.run({QStringLiteral("--install"), QStringLiteral("rpt_quor"), QStringLiteral("--dry-run")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QStringLiteral("would install rpt_quor 2017-04-01T09:00:00.000000 (installed version unknown)\n"));

        QCOMPARE(folder.snapshot(), before); // not even the lock file
    }

    // The folder covers each case the update rule meets: a record equal to the latest, one newer,
    // one older, a file without a record, a record without a file, and a file for a key the
    // updater does not install. Only the older record and the file without a record should be
    // installed.
    void updateInstallsExactlyTheOutdatedModules()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        db.insert(QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), std::nullopt, "customers new");
        db.insert(QStringLiteral("Inventory"), QStringLiteral("2017-01-05 10:00:00"), std::nullopt, "inventory new");
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2016-05-01 08:00:00"), std::nullopt, "ledger old");
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30.5"), std::nullopt, "ledger new");
        db.insert(QStringLiteral("NewModule"), QStringLiteral("2017-06-01 12:00:00"), std::nullopt, "new module");
        db.insert(QStringLiteral("Payroll"), QStringLiteral("2017-02-01 10:00:00"), std::nullopt, "payroll new");
        db.insert(QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20.123456"), std::nullopt, "treasury new");
        ProgramFolder folder(settingsText(db.settings()));
        folder.write(QStringLiteral("Customers.exe"), "customers current");  // recorded as the latest
        folder.recordInstalled("Customers", "2017-01-01 10:00:00.000000");
        folder.write(QStringLiteral("Inventory.exe"), "inventory newer");    // recorded newer than the catalogue
        folder.recordInstalled("Inventory", "2017-01-05 10:00:00.000001");
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");            // recorded older
        folder.recordInstalled("Ledger", "2016-05-01 08:00:00.000000");
        folder.write(QStringLiteral("Treasury.exe"), "treasury unknown");    // no record
        folder.recordInstalled("Payroll", "2016-01-01 00:00:00.000000");    // no file: not used here
        folder.write(QStringLiteral("NewModule.exe"), "not ours to update");

        Run run = folder.run({QStringLiteral("--update")});
        QCOMPARE_RUN(run, 0);
        // The sizes are package lengths: "ledger new" is 10 bytes and "treasury new" is 12.
        QCOMPARE(run.out, QStringLiteral("installed Ledger 2017-03-08T10:15:30.500000 (10 bytes)\n"
                                         "installed Treasury 2017-02-27T15:48:20.123456 (12 bytes)\n"));
        QCOMPARE(run.err, QString());
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger new"));
        QCOMPARE(folder.read(QStringLiteral("Treasury.exe")), QByteArray("treasury new"));
        QCOMPARE(folder.read(QStringLiteral("Customers.exe")), QByteArray("customers current"));
        QCOMPARE(folder.read(QStringLiteral("Inventory.exe")), QByteArray("inventory newer"));
        QCOMPARE(folder.read(QStringLiteral("NewModule.exe")), QByteArray("not ours to update"));
        QVERIFY(!folder.exists(QStringLiteral("Payroll.exe")));
        QCOMPARE(folder.installedTime("Ledger"), std::optional<std::string>("2017-03-08 10:15:30.500000"));
        QCOMPARE(folder.installedTime("Treasury"), std::optional<std::string>("2017-02-27 15:48:20.123456"));
        // The log gains one installed entry per package, two here.
        QCOMPARE(folder.read(QStringLiteral("UpdateQUORw.log")).count("\"result\":\"installed\""), 2);

        // The records now match the catalogue, so a second update finds nothing, and with --quiet
        // it prints nothing at all.
        run = folder.run({QStringLiteral("--update")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QStringLiteral("nothing to update\n"));
        run = folder.run({QStringLiteral("--update"), QStringLiteral("--quiet")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QString());

        // Every listed key, as the window's select-all run takes them.
        run = folder.run({QStringLiteral("--update"), QStringLiteral("--all")});
        // --all installs in key order even where the record matches or is newer. Inventory goes
        // back to the catalogue's version, Payroll arrives without a previous file, and NewModule
        // is skipped rather than refused, so the exit code stays 0.
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QStringLiteral("installed Customers 2017-01-01T10:00:00.000000 (13 bytes)\n"
                                         "installed Inventory 2017-01-05T10:00:00.000000 (13 bytes)\n"
                                         "installed Ledger 2017-03-08T10:15:30.500000 (10 bytes)\n"
                                         "skipped NewModule 2017-06-01T12:00:00.000000: not a package this updater installs\n"
                                         "installed Payroll 2017-02-01T10:00:00.000000 (11 bytes)\n"
                                         "installed Treasury 2017-02-27T15:48:20.123456 (12 bytes)\n"));
        QCOMPARE(folder.read(QStringLiteral("Inventory.exe")), QByteArray("inventory new"));
        QCOMPARE(folder.read(QStringLiteral("Payroll.exe")), QByteArray("payroll new"));
        QCOMPARE(folder.read(QStringLiteral("NewModule.exe")), QByteArray("not ours to update"));
    }

    void installOfAnOlderVersionAndBack()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        seedThreeModules(db);
        ProgramFolder folder(settingsText(db.settings()));
        // Ledger.exe holds content no package has, and it has no record, so the first install must
        // replace it whatever it holds.
        folder.write(QStringLiteral("Ledger.exe"), "ledger in use here");

        Run run = folder.run({QStringLiteral("--install"), QStringLiteral("Ledger@2016-05-01T08:00:00")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QStringLiteral("installed Ledger 2016-05-01T08:00:00.000000 (10 bytes)\n"));
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger old"));
        QCOMPARE(folder.installedTime("Ledger"), std::optional<std::string>("2016-05-01 08:00:00.000000"));

        // The fraction as the user types it finds the stored one.
        run = folder.run({QStringLiteral("--install"), QStringLiteral("Ledger@2017-03-08 10:15:30.50")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger new"));

        run = folder.run({QStringLiteral("--install"), QStringLiteral("Ledger@2016-05-01T08:00:00"),
                          QStringLiteral("--quiet")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QString());
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger old"));

        // Without a time: the latest.
        run = folder.run({QStringLiteral("--install"), QStringLiteral("Ledger")});
        QCOMPARE_RUN(run, 0);
        QCOMPARE(run.out, QStringLiteral("installed Ledger 2017-03-08T10:15:30.500000 (10 bytes)\n"));
        QCOMPARE(folder.installedTime("Ledger"), std::optional<std::string>("2017-03-08 10:15:30.500000"));
    }

    void catalogueThatCannotBeUsed_data()
    {
        QTest::addColumn<QString>("settings"); // %1: the test database's settings file
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("errHas");

        // Port 1 on the loopback address is expected to have no listener; each command that needs
        // the catalogue must then name the host in its error.
        const QString nothingListens = QStringLiteral("[Catalogue]\nServer=127.0.0.1\nPort=1\nPassword=Secret-Parola-77\n");
        QTest::newRow("nothing listens: list") << nothingListens << QStringList{"--list"} << "127.0.0.1";
        QTest::newRow("nothing listens: update") << nothingListens << QStringList{"--update"} << "127.0.0.1";
        QTest::newRow("nothing listens: dry run") << nothingListens << QStringList{"--update", "--dry-run"}
                                                  << "127.0.0.1";
        // The role exists with a different password, so the server refuses the login.
        QTest::newRow("login refused") << QStringLiteral("%1Username=%2\nPassword=Secret-Parola-77\n")
                                       << QStringList{"--install", "Ledger"} << "password authentication failed";
        // The postgres database lacks the catalogue table, so the query fails on a missing
        // relation.
        QTest::newRow("no table ver") << QStringLiteral("%1Database=postgres\n") << QStringList{"--list"}
                                      << "relation \"ver\" does not exist";
        // A non-numeric port must be rejected with an error that names the Port key.
        QTest::newRow("a port that is not a number") << QStringLiteral("%1Port=abc\n") << QStringList{"--history", "Ledger"}
                                                     << "Port";
        // A malformed [Integrity] key is reported with exit 3, like a catalogue that cannot be
        // reached.
        QTest::newRow("a malformed public key") << QStringLiteral("%1[Integrity]\nPublicKeys=vendor:not-base64\n")
                                                << QStringList{"--update"} << "PublicKeys";
    }

    void catalogueThatCannotBeUsed()
    {
        QFETCH(QString, settings);
        QFETCH(QStringList, arguments);
        QFETCH(QString, errHas);
        QUORW_REQUIRE_PG();

        PgTestDatabase db;
        seedThreeModules(db);
        // The role name takes the test database's name from its third underscore-separated field
        // onward; a name like a_b_c_d gives quorw_cli_c_d.
        const QString role = QStringLiteral("quorw_cli_%1").arg(db.name().section(u'_', 2));
        // This password differs from the one the login-refused row writes into the settings.
        db.createRole(role, QStringLiteral("right-one"));
        // The later line of a key counts, so the row's lines override the database's.
        ProgramFolder folder(QString(settings)
                                 .replace(QStringLiteral("%1"), settingsText(db.settings()))
                                 .replace(QStringLiteral("%2"), role));
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");
        QMap<QString, QByteArray> before = folder.snapshot();

        const Run run = folder.run(arguments);
        // Each failure gives exit 3, nothing on stdout, and a single stderr line that names the
        // cause but never the configured password. Nothing in the folder may change apart from the
        // lock file.
        QCOMPARE_RUN(run, 3);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(errHas), qPrintable(run.err));
        QVERIFY(!run.err.contains(QStringLiteral("Secret-Parola-77")));
        QVERIFY2(run.err.count(u'\n') == 1, qPrintable(run.err));
        QCOMPARE(folder.snapshotApartFromLock(), before);
    }

    void anotherUpdaterHoldsTheFolder()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        seedThreeModules(db);
        ProgramFolder folder(settingsText(db.settings()));
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");
        // The test takes the folder's lock file itself before any run, standing in the other
        // updater's place.
        const auto held = platform::tryLockFile(
            platform::pathFromUtf8(folder.path(QStringLiteral("UpdateQUORw.lock")).toStdString()));
        QVERIFY(held);
        const QMap<QString, QByteArray> before = folder.snapshot();

        // Each installing form, quiet or not, must stop with exit 4 and the shared message on
        // stderr, installing nothing.
        for (const QStringList& arguments : {QStringList{"--update"}, QStringList{"--install", "Ledger"},
                                             QStringList{"--update", "--all", "--quiet"}}) {
            const Run run = folder.run(arguments);
            QCOMPARE_RUN(run, 4);
            QCOMPARE(run.out, QString());
            QCOMPARE(run.err, QString::fromUtf8(install::kAlreadyRunningMessage.data(),
                                                qsizetype(install::kAlreadyRunningMessage.size()))
                                  + u'\n');
        }
        // Compared with the lock file included, since that file already existed when the snapshot
        // was taken.
        QCOMPARE(folder.snapshot(), before);

        // Reading takes no lock: listings and dry runs still answer.
        QCOMPARE_RUN(folder.run({QStringLiteral("--list")}), 0);
        const Run dryRun = folder.run({QStringLiteral("--update"), QStringLiteral("--dry-run")});
        QCOMPARE_RUN(dryRun, 0);
        QVERIFY(dryRun.out.startsWith(QStringLiteral("would install Ledger")));
    }

    void tamperedPackageOfASignedCatalogueIsRefused()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        const catalogue::SigningKey vendor = test::testSigningKey("vendor-a");
        // Both packages are signed with the test key. Changing Ledger's bytes afterwards in table
        // ver leaves its signature no longer matching its content.
        test::publishSigned(db, vendor, QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), "ledger new");
        test::publishSigned(db, vendor, QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20"),
                            "treasury new");
        db.exec(QStringLiteral("update ver set ver = 'ledger NEW'::bytea where aplicatie = 'Ledger'"));
        // The [Integrity] section lists the vendor's public key, so signatures are checked for
        // this catalogue.
        const QString keys = QStringLiteral("[Integrity]\nPublicKeys=%1\n")
                                 .arg(QString::fromStdString(catalogue::publicKeyEntry(vendor.id, vendor.key.publicKey())));
        ProgramFolder folder(settingsText(db.settings(), keys));
        folder.write(QStringLiteral("Ledger.exe"), "ledger old");
        folder.write(QStringLiteral("Treasury.exe"), "treasury old");

        // --quiet: only what was refused; the next package is still installed.
        Run run = folder.run({QStringLiteral("--update"), QStringLiteral("--quiet")});
        QCOMPARE_RUN(run, 1);
        // Even under --quiet the refusal is printed, on one line. Exit 1 reports it while Treasury
        // is still installed.
        QVERIFY2(run.out.startsWith(QStringLiteral("refused Ledger 2017-03-08T10:15:30.000000: Pachetul Ledger din ")),
                 qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral(" nu are o semnatura valida! (")), qPrintable(run.out));
        QCOMPARE(run.out.count(u'\n'), 1);
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger old"));
        QCOMPARE(folder.read(QStringLiteral("Treasury.exe")), QByteArray("treasury new"));
        // The refused package leaves no record and no temporary file in the folder.
        QCOMPARE(folder.installedTime("Ledger"), std::nullopt);
        const QStringList entries = QDir(folder.path(QStringLiteral("."))).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(entries.filter(QStringLiteral(".tmp")).isEmpty(), qPrintable(entries.join(u' ')));

        run = folder.run({QStringLiteral("--install"), QStringLiteral("Ledger")});
        QCOMPARE_RUN(run, 1);
        QVERIFY(run.out.startsWith(QStringLiteral("refused Ledger ")));
        QCOMPARE(folder.read(QStringLiteral("Ledger.exe")), QByteArray("ledger old"));
    }

    void selfExtractingPackageIsStartedAndWaitedFor_data()
    {
        // Each package is run by the updater as dll_quor. The scripts sleep 0.3 s before writing
        // marker, so the marker shows whether the updater waited for them.
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("outStarts");
        QTest::addColumn<QString>("outHas");

        QTest::newRow("ends well") << QByteArray("#!/bin/sh\nsleep 0.3\necho done > marker\n") << 0
                                   << "installed dll_quor 2017-05-01T09:00:00.000000 (" << "bytes)";
        // A script ending with exit 3 counts as a failure whose message quotes that code; the
        // updater itself exits with 1.
        QTest::newRow("ends with an exit code") << QByteArray("#!/bin/sh\nsleep 0.3\necho done > marker\nexit 3\n") << 1
                                                << "failed dll_quor 2017-05-01T09:00:00.000000: " << "exit code 3";
        // Content without a #! line cannot be started. The failure message begins with Error! and
        // contains a parenthesis.
        QTest::newRow("cannot be started") << QByteArray("not a program\n") << 1
                                           << "failed dll_quor 2017-05-01T09:00:00.000000: Error!" << "(";
    }

    void selfExtractingPackageIsStartedAndWaitedFor()
    {
        QFETCH(QByteArray, package);
        QFETCH(int, exitCode);
        QFETCH(QString, outStarts);
        QFETCH(QString, outHas);
        QUORW_REQUIRE_PG();

        PgTestDatabase db;
        db.insert(QStringLiteral("dll_quor"), QStringLiteral("2017-05-01 09:00:00"), std::nullopt, package);
        ProgramFolder folder(settingsText(db.settings()));

        const Run run = folder.run({QStringLiteral("--install"), QStringLiteral("dll_quor")});
        QCOMPARE_RUN(run, exitCode);
        QVERIFY2(run.out.startsWith(outStarts) && run.out.contains(outHas), qPrintable(run.out));
        QCOMPARE(run.out.count(u'\n'), 1);
        // The package is saved as dll_quor.exe byte for byte in every row, even when running it
        // fails.
        QCOMPARE(folder.read(QStringLiteral("dll_quor.exe")), package);
        // The updater ended only after the package had.
        QCOMPARE(folder.exists(QStringLiteral("marker")), package.startsWith("#!"));
        // No journal remains once the updater has ended, whatever the package's outcome.
        QVERIFY(!folder.exists(QStringLiteral("UpdateQUORw.journal")));
    }

    void stopSignalEndsTheRunAfterThePackageInHand()
    {
        QUORW_REQUIRE_PG();
        PgTestDatabase db;
        // The package writes started, then waits for a file named go for at most 600 rounds of
        // 0.05 s, 30 s in all, before writing ended. pg_dump comes after it in key order and must
        // not be installed.
        db.insert(QStringLiteral("dll_quor"), QStringLiteral("2017-05-01 09:00:00"), std::nullopt,
                  "#!/bin/sh\necho > started\ni=0\nwhile [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                  "echo > ended\n");
        db.insert(QStringLiteral("pg_dump"), QStringLiteral("2017-05-02 09:00:00"), std::nullopt, "pg_dump new");
        ProgramFolder folder(settingsText(db.settings()));
        folder.write(QStringLiteral("pg_dump.exe"), "pg_dump old");

        QProcess process;
        // start() rather than run(), so the test can signal the updater while the package is still
        // running.
        folder.start(process, {QStringLiteral("--update"), QStringLiteral("--all")});
        QVERIFY(appears(folder, QStringLiteral("started")));
        // SIGINT arrives while dll_quor is in hand; the run must end after it, leaving pg_dump
        // untouched.
        QCOMPARE(::kill(pid_t(process.processId()), SIGINT), 0);
        QVERIFY(process.waitForFinished(30000));
        folder.write(QStringLiteral("go"), {}); // the package, left running, may end now

        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // The interrupted run ends normally with exit 1, one failed line on stdout for the package
        // in hand, and a stop summary on stderr.
        QCOMPARE(process.exitCode(), 1);
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QVERIFY2(out.startsWith(QStringLiteral("failed dll_quor 2017-05-01T09:00:00.000000")), qPrintable(out));
        QCOMPARE(out.count(u'\n'), 1);
        QVERIFY(QString::fromUtf8(process.readAllStandardError()).contains(QStringLiteral("stopped; 1 package(s) not installed")));
        QCOMPARE(folder.read(QStringLiteral("pg_dump.exe")), QByteArray("pg_dump old"));

        // The next command completes the interrupted install and says so on
        // standard error; the package, never recorded as installed, is
        // installed again with the rest.
        QVERIFY(folder.exists(QStringLiteral("UpdateQUORw.journal")));
        // Waiting for ended makes sure the package left running has finished before the next
        // command acts on the journal.
        QVERIFY(appears(folder, QStringLiteral("ended")));
        const Run next = folder.run({QStringLiteral("--update")});
        QCOMPARE_RUN(next, 0);
        QVERIFY2(next.err.startsWith(QStringLiteral("Instalarea pachetului dll_quor a fost intrerupta."))
                     && next.err.count(u'\n') == 1,
                 qPrintable(next.err));
        // Exactly two lines: dll_quor first, then pg_dump with its 11 bytes.
        const QStringList lines = next.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines[0].startsWith(QStringLiteral("installed dll_quor 2017-05-01T09:00:00.000000 (")), qPrintable(next.out));
        QCOMPARE(lines[1], QStringLiteral("installed pg_dump 2017-05-02T09:00:00.000000 (11 bytes)"));
        QVERIFY(!folder.exists(QStringLiteral("UpdateQUORw.journal")));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_command_line.moc"
