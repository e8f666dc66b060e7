#include "CatalogueError.h"
#include "CatalogueSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace quorw::catalogue;

class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString writeIni(const QByteArray& text)
    {
        const QString path = dir_.filePath(QStringLiteral("UpdateQUORw.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

private slots:
    void missingFileMeansDefaults()
    {
        const CatalogueSettings s = CatalogueSettings::fromIniFile(dir_.filePath(QStringLiteral("absent.ini")));
        QCOMPARE(s.server, QStringLiteral("localhost"));
        QCOMPARE(s.port, 5432);
        QCOMPARE(s.database, QStringLiteral("quor_gen"));
        QCOMPARE(s.username, QStringLiteral("quor"));
        QVERIFY(!s.password.has_value());
        QCOMPARE(s.sslMode, QStringLiteral("prefer"));
    }

    void everyKeyIsRead()
    {
        const CatalogueSettings s = CatalogueSettings::fromIniFile(writeIni(
            "[Catalogue]\nServer=catalog.quorw.ro\nPort=6543\nDatabase=gen2\nUsername=reader\n"
            "Password=tarvik\nSslMode=verify-full\n"));
        QCOMPARE(s.server, QStringLiteral("catalog.quorw.ro"));
        QCOMPARE(s.port, 6543);
        QCOMPARE(s.database, QStringLiteral("gen2"));
        QCOMPARE(s.username, QStringLiteral("reader"));
        QCOMPARE(s.password, std::optional<QString>(QStringLiteral("tarvik")));
        QCOMPARE(s.sslMode, QStringLiteral("verify-full"));
    }

    void absentKeysKeepDefaults_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("server");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password"); // "-" for none

        QTest::newRow("empty file") << QByteArray() << "localhost" << 5432 << "-";
        QTest::newRow("other section only") << QByteArray("[Other]\nServer=x\nPort=1\n") << "localhost" << 5432 << "-";
        QTest::newRow("server only") << QByteArray("[Catalogue]\nServer=10.0.0.5\n") << "10.0.0.5" << 5432 << "-";
        QTest::newRow("empty password is none") << QByteArray("[Catalogue]\nPassword=\n") << "localhost" << 5432 << "-";
        QTest::newRow("password with commas") << QByteArray("[Catalogue]\nPassword=a,b,c\n") << "localhost" << 5432 << "a,b,c";
        QTest::newRow("quoted password") << QByteArray("[Catalogue]\nPassword=\"x;y=z\"\n") << "localhost" << 5432 << "x;y=z";
        QTest::newRow("port with blanks") << QByteArray("[Catalogue]\nPort= 5433 \n") << "localhost" << 5433 << "-";
        QTest::newRow("port limits") << QByteArray("[Catalogue]\nPort=65535\n") << "localhost" << 65535 << "-";
    }

    void absentKeysKeepDefaults()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, server);
        QFETCH(int, port);
        QFETCH(QString, password);
        const CatalogueSettings s = CatalogueSettings::fromIniFile(writeIni(ini));
        QCOMPARE(s.server, server);
        QCOMPARE(s.port, port);
        QCOMPARE(s.database, QStringLiteral("quor_gen"));
        QCOMPARE(s.password.value_or(QStringLiteral("-")), password);
    }

    void unusableSettingIsNamed_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");

        const QString port = QStringLiteral("Setarea Port din UpdateQUORw.ini nu este un numar intre 1 si 65535: \"%1\"");
        QTest::newRow("port abc") << QByteArray("[Catalogue]\nPort=abc\n") << port.arg("abc");
        QTest::newRow("port 0") << QByteArray("[Catalogue]\nPort=0\n") << port.arg("0");
        QTest::newRow("port 70000") << QByteArray("[Catalogue]\nPort=70000\n") << port.arg("70000");
        QTest::newRow("port negative") << QByteArray("[Catalogue]\nPort=-1\n") << port.arg("-1");
        QTest::newRow("port empty") << QByteArray("[Catalogue]\nPort=\n") << port.arg("");
        QTest::newRow("port fraction") << QByteArray("[Catalogue]\nPort=5432.5\n") << port.arg("5432.5");
        QTest::newRow("sslmode maybe")
            << QByteArray("[Catalogue]\nSslMode=maybe\n")
            << QStringLiteral("Setarea SslMode din UpdateQUORw.ini nu este una dintre disable, allow, prefer, "
                              "require, verify-ca, verify-full: \"maybe\"");
    }

    void unusableSettingIsNamed()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        try {
            CatalogueSettings::fromIniFile(writeIni(ini));
            QFAIL("no SettingsError");
        } catch (const SettingsError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void sslModeCaseIsForgiven()
    {
        QCOMPARE(CatalogueSettings::fromIniFile(writeIni("[Catalogue]\nSslMode=Require\n")).sslMode,
                 QStringLiteral("require"));
    }

    void unreadableFileIsReported()
    {
        if (geteuid() == 0)
            QSKIP("root reads every file");
        const QString path = writeIni("[Catalogue]\nPort=1\n");
        QFile::setPermissions(path, QFileDevice::WriteOwner);
        QVERIFY_THROWS_EXCEPTION(SettingsError, CatalogueSettings::fromIniFile(path));
    }
};

QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
