/*
 * Tests reading the catalogue connection settings from UpdateQUORw.ini. The cases cover defaults
 * for a missing file or missing keys, how values holding quotes, commas, semicolons, backslashes
 * or comment signs are kept, case-insensitive names, reading any section through IniFile, the
 * shipped template, and the exact error text for unusable values and unreadable files. Each case
 * writes its ini text to the same file in one temporary folder through writeIni and reads it with
 * CatalogueSettings::fromIniFile. The permission cases read in a forked child that leaves root,
 * because root ignores file permissions, and pass the outcome back through a pipe.
 */
#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueSettings.h"
#include "catalogue/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorw::catalogue;

class SettingsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Every case writes the same file name with truncation, so no earlier case's text remains;
    // qFatal stops the whole run if the file cannot be written.
    QString writeIni(const QByteArray& text)
    {
        const QString path = dir_.filePath(QStringLiteral("UpdateQUORw.ini"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

    // Reads the settings in a child process that runs as another user when
    // this one is root (root reads every file). Returns what the child saw:
    // the SettingsError's text, or a line saying why there was none.
    static QString readAsAnotherUser(const QString& path)
    {
        // channel[0] is the read end, kept by the parent; channel[1] is the write end, used by the
        // child.
        int channel[2];
        if (pipe(channel) != 0)
            qFatal("pipe failed");
        const pid_t child = fork();
        if (child == 0) {
            close(channel[0]);
            // Writes the child's answer and ends the child with _exit, which skips exit handlers
            // and stdio flushing inherited from the parent, so nothing after the call runs in the
            // child.
            const auto answer = [&](const std::string& text) {
                [[maybe_unused]] const auto written = write(channel[1], text.data(), text.size());
                _exit(0);
            };
            // The child drops to the nobody user, or to ids 65534 if there is none. Groups are
            // cleared and the group set before setuid, because changing them needs the privilege
            // setuid gives up; an effective id still 0 afterwards means the drop failed.
            if (geteuid() == 0) {
                const passwd* nobody = getpwnam("nobody");
                const uid_t uid = nobody ? nobody->pw_uid : 65534;
                const gid_t gid = nobody ? nobody->pw_gid : 65534;
                if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0 || geteuid() == 0)
                    answer("could not leave root");
            }
            try {
                CatalogueSettings::fromIniFile(path);
                answer("read without an error");
            } catch (const SettingsError& e) {
                answer(e.what());
            } catch (const std::exception& e) {
                answer(std::string("other error: ") + e.what());
            }
        }
        // The parent closes its copy of the write end so read returns 0 once the child exits,
        // ending the loop; waitpid then reaps the child.
        close(channel[1]);
        QByteArray seen;
        char buffer[512];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        close(channel[0]);
        int status = 0;
        waitpid(child, &status, 0);
        return QString::fromUtf8(seen);
    }

private slots:
    // A missing file is not an error: every setting keeps its default and no password is set.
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

        // "-" stands for no password. An empty value counts as none, a value with commas or in
        // quotes is kept, blanks around the port are trimmed, and 65535 is accepted.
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

    // Passwords and host lists hold characters that ini readers often take
    // for syntax; each must come through as the user meant it.
    void valuesAreKeptAsWritten_data()
    {
        // Unquoted values are kept as written, including semicolons, hashes, backslashes and inner
        // quotes.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("password"); // "-" for none

        const auto password = [](const char* line) { return QByteArray("[Catalogue]\nPassword=") + line + '\n'; };
        QTest::newRow("comma") << password("a,b") << "localhost" << "a,b";
        QTest::newRow("comma quoted") << password("\"a,b\"") << "localhost" << "a,b";
        QTest::newRow("semicolon") << password("a;b") << "localhost" << "a;b";
        QTest::newRow("semicolon after a blank") << password("a ;b") << "localhost" << "a ;b";
        QTest::newRow("semicolon quoted") << password("\"a;b\"") << "localhost" << "a;b";
        QTest::newRow("hash after a blank") << password("a #b") << "localhost" << "a #b";
        QTest::newRow("backslash") << password("a\\b") << "localhost" << "a\\b";
        QTest::newRow("two backslashes") << password("a\\\\b") << "localhost" << "a\\\\b";
        // A value wholly in quotes loses them. Inside, a doubled backslash becomes one and a
        // backslash-quote becomes a quote, while other backslash pairs such as backslash-n stay as
        // two characters.
        QTest::newRow("backslash quoted") << password("\"a\\b\"") << "localhost" << "a\\b";
        QTest::newRow("escaped backslash quoted") << password("\"a\\\\b\"") << "localhost" << "a\\b";
        QTest::newRow("backslash n quoted") << password("\"a\\nb\"") << "localhost" << "a\\nb";
        QTest::newRow("quote inside") << password("a\"b") << "localhost" << "a\"b";
        QTest::newRow("escaped quote quoted") << password("\"a\\\"b\"") << "localhost" << "a\"b";
        // Quotes are removed only from one well-formed quoted string; a bare inner quote, an
        // unmatched quote, an escaped closing quote or two quoted parts leave the value exactly as
        // written.
        QTest::newRow("bare quote inside quotes") << password("\"a\"b\"") << "localhost" << "\"a\"b\"";
        QTest::newRow("opening quote only") << password("\"ab") << "localhost" << "\"ab";
        QTest::newRow("closing quote only") << password("ab\"") << "localhost" << "ab\"";
        QTest::newRow("escaped closing quote") << password("\"ab\\\"") << "localhost" << "\"ab\\\"";
        QTest::newRow("two quoted parts") << password("\"a\",\"b\"") << "localhost" << "\"a\",\"b\"";
        QTest::newRow("every character") << password(",;\\\"=#") << "localhost" << ",;\\\"=#";
        QTest::newRow("every character quoted") << password("\",;\\\\\\\"=#\"") << "localhost" << ",;\\\"=#";
        // Blanks around key and value are trimmed, blanks inside quotes are kept, and an empty
        // quoted value counts as no password.
        QTest::newRow("blanks inside quotes") << password("\" a b \"") << "localhost" << " a b ";
        QTest::newRow("blanks around") << QByteArray("[Catalogue]\n  Password \t=  a b \t\n") << "localhost" << "a b";
        QTest::newRow("quoted empty is none") << password("\"\"") << "localhost" << "-";
        // The file is read as UTF-8, and a leading BOM and CR LF line ends are accepted.
        QTest::newRow("utf-8") << password("parol\xc4\x83") << "localhost" << QStringLiteral("parol\u0103");
        QTest::newRow("windows line ends and BOM")
            << QByteArray("\xEF\xBB\xBF[Catalogue]\r\nServer=db1\r\nPassword=a;b\r\n") << "db1" << "a;b";
        // Section and key names match in any case, and a repeated key takes its last value.
        QTest::newRow("names in other case") << QByteArray("[catalogue]\nPASSWORD=x\nserver=db1\n") << "db1" << "x";
        QTest::newRow("the last line counts") << QByteArray("[Catalogue]\nPassword=x\nPassword=y\n") << "localhost" << "y";
        // Lines starting with ; or #, after any blanks, are comments and need not be UTF-8. Keys
        // before the first section belong to no section, and blanks around a section name are
        // dropped.
        QTest::newRow("comments") << QByteArray("; Password=x\n[Catalogue]\n# Password=y\n  ;Server=db1\n")
                                  << "localhost" << "-";
        QTest::newRow("comment not in utf-8") << QByteArray("; parol\xe3\n[Catalogue]\nPassword=x\n") << "localhost" << "x";
        QTest::newRow("key above every section") << QByteArray("Password=x\n[Catalogue]\n") << "localhost" << "-";
        QTest::newRow("section name with blanks") << QByteArray("[ Catalogue ]\nPassword=x\n") << "localhost" << "x";
        // Server may list several hosts separated by commas; blanks around each entry are removed,
        // and quotes around the whole list are removed as for any value.
        QTest::newRow("host list") << QByteArray("[Catalogue]\nServer=db1,db2.quorw.ro,10.0.0.7\n") << "db1,db2.quorw.ro,10.0.0.7" << "-";
        QTest::newRow("host list with blanks") << QByteArray("[Catalogue]\nServer= db1 , db2 ,db3\n") << "db1,db2,db3" << "-";
        QTest::newRow("host list quoted") << QByteArray("[Catalogue]\nServer=\"db1,db2\"\n") << "db1,db2" << "-";
    }

    void valuesAreKeptAsWritten()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, server);
        QFETCH(QString, password);
        const CatalogueSettings s = CatalogueSettings::fromIniFile(writeIni(ini));
        QCOMPARE(s.server, server);
        QCOMPARE(s.password.value_or(QStringLiteral("-")), password);
    }

    // Other parts of the program keep their own sections in the same file.
    void anySectionCanBeRead()
    {
        // IniFile keeps every section, so values are asked for by section and key. A missing key
        // or section gives std::nullopt, as does a file that does not exist.
        const IniFile ini = IniFile::read(writeIni("[Catalogue]\nServer=db1\n\n[Integrity]\n"
                                                    "PublicKeys=k1:MCow+BQY= k2:AAEC/w==\n[Other]\nServer=db9\n"));
        QCOMPARE(ini.value(QStringLiteral("Integrity"), QStringLiteral("PublicKeys")),
                 std::optional<QString>(QStringLiteral("k1:MCow+BQY= k2:AAEC/w==")));
        QCOMPARE(ini.value(QStringLiteral("Other"), QStringLiteral("Server")), std::optional<QString>(QStringLiteral("db9")));
        QCOMPARE(ini.value(QStringLiteral("Catalogue"), QStringLiteral("Server")), std::optional<QString>(QStringLiteral("db1")));
        QCOMPARE(ini.value(QStringLiteral("Integrity"), QStringLiteral("Server")), std::nullopt);
        QCOMPARE(ini.value(QStringLiteral("Missing"), QStringLiteral("Server")), std::nullopt);
        QCOMPARE(IniFile::read(dir_.filePath(QStringLiteral("absent.ini"))).value(QStringLiteral("Integrity"),
                                                                                   QStringLiteral("PublicKeys")),
                 std::nullopt);
    }

    // What the release installs as UpdateQUORw.ini: every key, with the
    // values the suite ships, and the signature keys left out.
    void shippedTemplateHoldsTheShippedSettings()
    {
        // QUORW_SETTINGS_TEMPLATE names the template's path. Every Catalogue key must be written
        // out rather than left to defaults, and fromIni builds the settings from the IniFile
        // already read.
        const IniFile ini = IniFile::read(QStringLiteral(QUORW_SETTINGS_TEMPLATE));
        for (const char* key : {"Server", "Port", "Database", "Username", "Password", "SslMode"})
            QVERIFY2(ini.value(QStringLiteral("Catalogue"), QString::fromLatin1(key)).has_value(), key);
        const CatalogueSettings s = CatalogueSettings::fromIni(ini);
        QCOMPARE(s.server, QStringLiteral("localhost"));
        QCOMPARE(s.port, 5432);
        QCOMPARE(s.database, QStringLiteral("quor_gen"));
        QCOMPARE(s.username, QStringLiteral("quor"));
        QCOMPARE(s.password, std::optional<QString>(QStringLiteral("tarvik")));
        QCOMPARE(s.sslMode, QStringLiteral("prefer"));
        QCOMPARE(ini.value(QStringLiteral("Integrity"), QStringLiteral("PublicKeys")), std::nullopt);
    }

    void unusableSettingIsNamed_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("message");

        // Port must be a whole number from 1 to 65535; the message quotes the value as written,
        // including an empty one.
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
        // An empty entry in the host list is refused, and the list is quoted with blanks trimmed,
        // so "db1, " appears as "db1,".
        const QString hosts = QStringLiteral("Setarea Server din UpdateQUORw.ini are un server fara nume in lista: \"%1\"");
        QTest::newRow("host list with an empty entry") << QByteArray("[Catalogue]\nServer=db1,,db2\n") << hosts.arg("db1,,db2");
        QTest::newRow("host list ending in a comma") << QByteArray("[Catalogue]\nServer=db1, \n") << hosts.arg("db1,");
        QTest::newRow("password not in utf-8")
            << QByteArray("[Catalogue]\nPassword=parol\xe3\n")
            << QStringLiteral("Setarea Password din UpdateQUORw.ini nu este text UTF-8.");
        const QString format = QStringLiteral("Fisierul {path} nu poate fi citit: linia %1 nu are formatul unui fisier .ini.");
        QTest::newRow("line without an equals sign") << QByteArray("[Catalogue]\nPassword\n") << format.arg(2);
        QTest::newRow("line without a key") << QByteArray("[Catalogue]\n\n = x\n") << format.arg(3);
        QTest::newRow("unclosed section") << QByteArray("[Catalogue\nPassword=x\n") << format.arg(1);
        QTest::newRow("section without a name") << QByteArray("[]\nPassword=x\n") << format.arg(1);
    }

    void unusableSettingIsNamed()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, message);
        const QString path = writeIni(ini);
        message.replace(QStringLiteral("{path}"), path);
        try {
            CatalogueSettings::fromIniFile(path);
            QFAIL("no SettingsError");
        } catch (const SettingsError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    // The mode is matched in any case and stored in lower case.
    void sslModeCaseIsForgiven()
    {
        QCOMPARE(CatalogueSettings::fromIniFile(writeIni("[Catalogue]\nSslMode=Require\n")).sslMode,
                 QStringLiteral("require"));
    }

    void unreadableFileIsReported_data()
    {
        QTest::addColumn<QString>("folder"); // below the temporary folder
        QTest::addColumn<int>("folderMode");
        QTest::addColumn<int>("fileMode"); // -1: the settings path is a folder

        // Mode 0200 lets the owner write the file but not read it. A folder with 0600 lacks the
        // search bit, so the file inside cannot be reached, and -1 puts a folder where the file
        // should be.
        QTest::newRow("file without read permission") << "locked-file" << 0755 << 0200;
        QTest::newRow("folder that cannot be searched") << "locked-folder" << 0600 << 0644;
        QTest::newRow("a folder in the file's place") << "folder-as-file" << 0755 << -1;
    }

    void unreadableFileIsReported()
    {
        QFETCH(QString, folder);
        QFETCH(int, folderMode);
        QFETCH(int, fileMode);
        QVERIFY(QDir(dir_.path()).mkdir(folder));
        const QString base = dir_.filePath(folder);
        const QString path = base + QStringLiteral("/UpdateQUORw.ini");
        if (fileMode < 0) {
            QVERIFY(QDir(base).mkdir(QStringLiteral("UpdateQUORw.ini")));
        } else {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[Catalogue]\nServer=catalog.quorw.ro\n");
            file.close();
            QCOMPARE(chmod(QFile::encodeName(path).constData(), fileMode), 0);
        }
        // The other user must reach the folder the case is about.
        QCOMPARE(chmod(QFile::encodeName(dir_.path()).constData(), 0711), 0);
        QCOMPARE(chmod(QFile::encodeName(base).constData(), folderMode), 0);

        const QString seen = readAsAnotherUser(path);
        // Gives the folder back its search permission so the temporary folder and its contents can
        // be removed at the end.
        chmod(QFile::encodeName(base).constData(), 0755);
        // Only the start of the message is fixed; the reason after it depends on the case.
        QVERIFY2(seen.startsWith(QStringLiteral("Fisierul %1 nu poate fi citit: ").arg(path)), qPrintable(seen));
    }
};

// Qt test entry point without a GUI, running this one test object.
QTEST_GUILESS_MAIN(SettingsTest)
#include "tst_settings.moc"
