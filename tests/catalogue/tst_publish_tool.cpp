#include "catalogue/SignatureCheck.h"
#include "catalogue/SigningKeyFile.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SignedCatalogue.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorw::catalogue;
using quorw::test::PgTestDatabase;
using quorw::test::receivedPackage;

namespace {

struct Run {
    int exitCode = -1;
    QStringList out; // lines
    QString err;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return file.readAll();
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    file.write(bytes);
    return path;
}

} // namespace

class PublishToolTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<PgTestDatabase> db_;
    QString keyFile_;
    QString publicEntry_;

    // Runs quorw-publish against db_ through libpq's environment. No run may
    // ever print the secret key.
    Run run(const QStringList& arguments, const QProcessEnvironment& extra = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (db_)
            env.insert(QStringLiteral("PGDATABASE"), db_->name());
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUORW_PUBLISH_EXE), arguments);
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
            qFatal("quorw-publish %s did not end normally", qPrintable(arguments.join(u' ')));
        Run r;
        r.exitCode = process.exitCode();
        r.out = QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(process.readAllStandardError());
        if (!keyFile_.isEmpty()) {
            const QStringList keyLines = QString::fromLatin1(readAll(keyFile_)).split(u'\n');
            const QString body = keyLines.at(keyLines.indexOf(QStringLiteral("-----BEGIN PRIVATE KEY-----")) + 1);
            if (r.out.join(u'\n').contains(body) || r.err.contains(body))
                qFatal("quorw-publish printed the secret key");
        }
        return r;
    }

    QStringList versionsOf(const QString& aplicatie)
    {
        const PgResult rows = db_->exec(
            QStringLiteral("select to_char(data_ver, 'YYYY-MM-DD HH24:MI:SS.US') || '|' || coalesce(modificari, '-') "
                           "|| '|' || encode(sha256(ver), 'hex') from ver where aplicatie = $1 order by data_ver"),
            {aplicatie.toStdString()});
        QStringList out;
        for (int r = 0; r < rows.rowCount(); ++r)
            out << QString::fromUtf8(rows.text(r, 0));
        return out;
    }

    int verCount() { return std::stoi(std::string(db_->exec("select count(*) from ver", {}).text(0, 0))); }

    void checkAsUpdater(const QString& aplicatie, const std::string& dataVer, const QByteArray& package)
    {
        PgConnection connection;
        connection.setSettings(db_->settings());
        SignatureCheck(PublicKeyRing::parse(publicEntry_.toStdString()))
            .check(connection, receivedPackage(aplicatie, dataVer, package));
    }

private slots:
    void initTestCase()
    {
        QUORW_REQUIRE_PG();
        const Run made = run({"keygen", "vendor-1", dir_.filePath("keys")});
        QCOMPARE(made.exitCode, 0);
        QCOMPARE(made.out.size(), 1);
        keyFile_ = dir_.filePath("keys/vendor-1.key");
        publicEntry_ = made.out.front();
        QVERIFY(made.err.contains(keyFile_));
    }

    void init() { db_ = std::make_unique<PgTestDatabase>(); }
    void cleanup() { db_.reset(); }

    void keygenPrintsTheEntryOfAnOwnersOnlyKeyAndNeverOverwrites()
    {
        QCOMPARE(QFile::permissions(keyFile_) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
        const SigningKey key = readKeyFile(keyFile_);
        QCOMPARE(QString::fromStdString(publicKeyEntry(key.id, key.key.publicKey())), publicEntry_);

        const QByteArray before = readAll(keyFile_);
        const Run again = run({"keygen", "vendor-1", dir_.filePath("keys")});
        QCOMPARE(again.exitCode, 3);
        QVERIFY2(again.err.contains("already exists"), qPrintable(again.err));
        QVERIFY(again.out.isEmpty());
        QCOMPARE(readAll(keyFile_), before);

        const Run badId = run({"keygen", "../escape", dir_.filePath("keys")});
        QCOMPARE(badId.exitCode, 2);
        QVERIFY(!QFile::exists(dir_.filePath("escape.key")));
    }

    // What publish writes is what the updater's check accepts, and verify
    // agrees; a second publish of the same version changes nothing.
    void publishedVersionsPassTheUpdatersCheck()
    {
        const QByteArray first = "QUORw Ledger build one\n" + QByteArray(70000, '\x01');
        const QByteArray second("QUORw Ledger build two\n\x00\xff", 25);
        const QString firstFile = writeFile(dir_.filePath("first.exe"), first);
        const QString secondFile = writeFile(dir_.filePath("second.exe"), second);
        const QString notesFile = writeFile(dir_.filePath("notes.txt"), "Încasări noi.\r\nCorecție.");

        const Run one = run({"publish", "--key", keyFile_, "Ledger", firstFile, "--at", "2024-05-01 10:00:00.25",
                             "--notes", "Plan de conturi"});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(one.out, QStringList{"published Ledger 2024-05-01 10:00:00.250000: 70023 bytes, SHA-256 "
                                      + QString::fromStdString(Sha256::hex(receivedPackage("", "", first).sha256))
                                      + ", signed by key 'vendor-1'"});
        const Run two = run({"publish", "--notes-file", notesFile, "--key", keyFile_, "Ledger", secondFile});
        QCOMPARE(two.exitCode, 0);
        const QRegularExpression line(R"(^published Ledger (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}): 25 bytes, )");
        const auto match = line.match(two.out.value(0));
        QVERIFY2(match.hasMatch(), qPrintable(two.out.join(u'\n')));
        const std::string now = match.captured(1).toStdString();

        QCOMPARE(versionsOf("Ledger"),
                 (QStringList{"2024-05-01 10:00:00.250000|Plan de conturi|"
                                  + QString::fromStdString(Sha256::hex(receivedPackage("", "", first).sha256)),
                              QString::fromStdString(now) + "|Încasări noi.\r\nCorecție.|"
                                  + QString::fromStdString(Sha256::hex(receivedPackage("", "", second).sha256))}));
        checkAsUpdater("Ledger", "2024-05-01 10:00:00.250000", first);
        checkAsUpdater("Ledger", now, second);

        const Run verified = run({"verify", "--public", publicEntry_});
        QCOMPARE(verified.exitCode, 0);
        QCOMPARE(verified.out, (QStringList{"Ledger 2024-05-01 10:00:00.250000: valid (key 'vendor-1')",
                                            "Ledger " + QString::fromStdString(now) + ": valid (key 'vendor-1')",
                                            "2 valid, 0 missing, 0 invalid"}));

        const Run duplicate = run({"publish", "--key", keyFile_, "Ledger", secondFile, "--at", "2024-05-01 10:00:00.25"});
        QCOMPARE(duplicate.exitCode, 1);
        QVERIFY2(duplicate.err.contains("already in ver; nothing was written"), qPrintable(duplicate.err));
        QCOMPARE(versionsOf("Ledger").size(), 2);
    }

    // A vendor moving an existing catalogue to signed packages; a package
    // changed afterwards keeps its old signature and shows up as invalid.
    void signAnExistingCatalogueThenVerify()
    {
        db_->loadDemoCatalogue();
        db_->exec("insert into ver values ('Ledger', '2020-02-02 02:02:02', null, null)");
        const int versions = verCount();

        const Run unsigned_ = run({"verify", "--public", publicEntry_});
        QCOMPARE(unsigned_.exitCode, 1);
        QCOMPARE(unsigned_.out.size(), versions + 1);
        QVERIFY(unsigned_.out.contains("Ledger 2017-03-08 10:15:30.123456: missing (no table ver_sig)"));

        const Run first = run({"sign", "--key", keyFile_, "--all"});
        QCOMPARE(first.exitCode, 1); // the version without a package
        QCOMPARE(first.out.size(), versions + 1);
        QVERIFY(first.out.contains("Ledger 2017-03-08 10:15:30.123456: signed"));
        QVERIFY(first.out.contains("Ledger 2020-02-02 02:02:02.000000: not signed: no package (ver is NULL or empty)"));
        QCOMPARE(first.out.last(), QStringLiteral("%1 signed, 0 kept, 1 not signed").arg(versions - 1));
        db_->exec("delete from ver where ver is null");

        db_->exec("update ver set ver = ver || '\\x00'::bytea where aplicatie = 'Till' and data_ver = '2017-11-30 23:59:59.999999'");
        const Run again = run({"sign", "--key", keyFile_, "--all"});
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(again.out.last(), QStringLiteral("0 signed, %1 kept, 0 not signed").arg(versions - 1));
        QVERIFY(again.out.contains("Till 2017-11-30 23:59:59.999999: kept the signature by key 'vendor-1'"));

        const Run tampered = run({"verify", "--public", publicEntry_});
        QCOMPARE(tampered.exitCode, 1);
        QCOMPARE(tampered.out.filter(QRegularExpression(": (missing|invalid) ")),
                 QStringList{"Till 2017-11-30 23:59:59.999999: invalid (size 44 signed, package has 45)"});

        const Run other = run({"verify", "--public", "other:" + publicEntry_.section(u':', 1)});
        QCOMPARE(other.exitCode, 1);
        QVERIFY(other.out.contains("Ledger 2017-03-08 10:15:30.123456: invalid (signed by unknown key 'vendor-1')"));

        const Run one = run({"sign", "--key", keyFile_, "--replace", "Till", "2017-11-30 23:59:59.999999"});
        QCOMPARE(one.exitCode, 0);
        QCOMPARE(one.out, (QStringList{"Till 2017-11-30 23:59:59.999999: replaced the signature by key 'vendor-1'",
                                       "1 signed, 0 kept, 0 not signed"}));
        QCOMPARE(run({"verify", "--public", publicEntry_}).exitCode, 0);

        const Run none = run({"sign", "--key", keyFile_, "Nobody"});
        QCOMPARE(none.exitCode, 1);
        QCOMPARE(none.out, QStringList{"no version in ver matches"});
    }

    void connectionFromASettingsFile()
    {
        const CatalogueSettings s = db_->settings();
        const QString good = writeFile(dir_.filePath("good.ini"),
                                       QStringLiteral("[Catalogue]\nServer=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=\"%5\"\n")
                                           .arg(s.server).arg(s.port).arg(s.database, s.username, s.password.value_or(""))
                                           .toUtf8());
        const QString package = writeFile(dir_.filePath("p.exe"), "package");
        // libpq's environment points elsewhere: only the file may be used.
        QProcessEnvironment wrong;
        wrong.insert("PGDATABASE", "no_such_database");
        QCOMPARE(run({"publish", "--settings", good, "--key", keyFile_, "Payroll", package}, wrong).exitCode, 0);
        QCOMPARE(versionsOf("Payroll").size(), 1);

        const QString secret = QStringLiteral("not-the-password-7f3a");
        const QString badPassword = writeFile(dir_.filePath("bad.ini"),
                                              QStringLiteral("[Catalogue]\nServer=%1\nPort=%2\nDatabase=%3\nUsername=%4\nPassword=%5\n")
                                                  .arg(s.server).arg(s.port).arg(s.database, s.username, secret)
                                                  .toUtf8());
        const Run refused = run({"verify", "--settings", badPassword, "--public", publicEntry_});
        QCOMPARE(refused.exitCode, 4);
        QVERIFY2(refused.err.contains("cannot connect to the catalogue") && !refused.err.contains(secret),
                 qPrintable(refused.err));
        QVERIFY(refused.out.isEmpty());
    }

    void badArguments_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");

        const QString key = dir_.filePath("keys/vendor-1.key");
        const QString package = writeFile(dir_.filePath("pkg.exe"), "bytes");
        const QString empty = writeFile(dir_.filePath("empty.exe"), "");
        const QString notAKey = writeFile(dir_.filePath("not.key"), "Key-Id: x\nhello\n");
        const QString missing = dir_.filePath("missing");

        QTest::newRow("nothing") << QStringList() << 2 << "Usage: quorw-publish COMMAND";
        QTest::newRow("unknown command") << QStringList{"upload"} << 2 << "unknown command \"upload\"";
        QTest::newRow("keygen, one argument") << QStringList{"keygen", "a"} << 2 << "keygen needs ID and DIR";
        QTest::newRow("publish without --key") << QStringList{"publish", "Ledger", package} << 2 << "--key SECRET is missing";
        QTest::newRow("publish without FILE") << QStringList{"publish", "--key", key, "Ledger"} << 2 << "publish needs KEY and FILE";
        QTest::newRow("both notes") << QStringList{"publish", "--key", key, "--notes", "a", "--notes-file", package, "Ledger", package}
                                    << 2 << "either --notes or --notes-file";
        QTest::newRow("unknown option") << QStringList{"publish", "--key", key, "--force", "Ledger", package} << 2
                                        << "unknown option --force";
        QTest::newRow("option without value") << QStringList{"publish", "Ledger", package, "--key"} << 2 << "--key needs a value";
        QTest::newRow("--key twice") << QStringList{"sign", "--key", key, "--key", key, "--all"} << 2 << "--key is given twice";
        QTest::newRow("bad timestamp") << QStringList{"publish", "--key", key, "Ledger", package, "--at", "2024-13-45"} << 2
                                       << "\"2024-13-45\" is not a timestamp: date/time field value out of range";
        QTest::newRow("sign --all and KEY") << QStringList{"sign", "--key", key, "--all", "Ledger"} << 2
                                            << "either --all or KEY [TIMESTAMP]";
        QTest::newRow("sign what") << QStringList{"sign", "--key", key} << 2 << "sign needs --all or KEY [TIMESTAMP]";
        QTest::newRow("verify without keys") << QStringList{"verify"} << 2 << "--public ID:BASE64 is missing";
        QTest::newRow("verify, bad entry") << QStringList{"verify", "--public", "vendor-1"} << 2
                                           << "public key \"vendor-1\" is not of the form id:key";
        QTest::newRow("key file missing") << QStringList{"publish", "--key", missing, "Ledger", package} << 3
                                          << "key file " + missing + ": does not exist";
        QTest::newRow("not a key") << QStringList{"sign", "--key", notAKey, "--all"} << 3 << "no unencrypted PEM private key";
        QTest::newRow("package missing") << QStringList{"publish", "--key", key, "Ledger", missing} << 3
                                         << "package " + missing + " cannot be read: it does not exist";
        QTest::newRow("package empty") << QStringList{"publish", "--key", key, "Ledger", empty} << 3 << "is empty";
        QTest::newRow("notes file missing") << QStringList{"publish", "--key", key, "--notes-file", missing, "Ledger", package}
                                            << 3 << "notes file " + missing + " cannot be read";
        QTest::newRow("settings file missing") << QStringList{"verify", "--settings", missing, "--public", publicEntry_}
                                               << 3 << "settings file " + missing + " does not exist";
    }

    void badArguments()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const int before = verCount();
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(verCount(), before);
    }

    void everyCommandHasHelp_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("usage");
        QTest::newRow("general") << QStringList{"--help"} << "Usage: quorw-publish COMMAND";
        for (const char* command : {"keygen", "publish", "sign", "verify"})
            QTest::newRow(command) << QStringList{command, "--help"} << QStringLiteral("Usage: quorw-publish %1 ").arg(command);
    }

    void everyCommandHasHelp()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, usage);
        const Run r = run(arguments);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.value(0).startsWith(usage), qPrintable(r.out.value(0)));
        QVERIFY(r.out.join(u'\n').contains("Exit status"));
    }
};

QTEST_GUILESS_MAIN(PublishToolTest)
#include "tst_publish_tool.moc"
