#include "catalogue/CatalogueError.h"
#include "catalogue/Ed25519.h"
#include "catalogue/PackageSignature.h"
#include "catalogue/PublicKeyRing.h"
#include "catalogue/Sha256.h"
#include "catalogue/SigningKeyFile.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace quorw::catalogue;

namespace {

std::vector<std::byte> fromHex(const QString& hex)
{
    const QByteArray raw = QByteArray::fromHex(hex.toLatin1());
    return {reinterpret_cast<const std::byte*>(raw.constData()),
            reinterpret_cast<const std::byte*>(raw.constData()) + raw.size()};
}

QString toHex(std::span<const std::byte> bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toHex());
}

Ed25519PublicKey publicKeyFromBase64(const QString& text)
{
    const auto bytes = fromBase64(text.toStdString());
    Ed25519PublicKey key{};
    if (!bytes || bytes->size() != key.size())
        qFatal("bad public key in test data: %s", qPrintable(text));
    std::copy(bytes->begin(), bytes->end(), key.begin());
    return key;
}

// Throw-away keys that are not usable signing keys.
const char kP256Pem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg8hIdjRewA77LGea/
9BZT8OwHmFByT0cXhE3QJ0k6fg2hRANCAASeON/I0/6oHmTM4B4Xf8st3EIYyEPo
HW/7rQPAUW5RHV1tExisfmyH4gob28hUbGJR4opB649eaRjEwpG/3Bif
-----END PRIVATE KEY-----
)";
const char kEncryptedEd25519Pem[] = R"(-----BEGIN ENCRYPTED PRIVATE KEY-----
MIGbMFcGCSqGSIb3DQEFDTBKMCkGCSqGSIb3DQEFDDAcBAh2mWn3rii7dgICCAAw
DAYIKoZIhvcNAgkFADAdBglghkgBZQMEAQIEELzvcNoShjlXrN9cShH08kAEQG2O
6/Q7Iy07JXId6lDX2F/naaBCLYXQ241QBkTN9FMUR10rlBLRUGiAktB50bd3fd+G
fjc6QCWP+UG4x0XWJ/g=
-----END ENCRYPTED PRIVATE KEY-----
)";

} // namespace

class SignatureTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    QString writeFile(const QString& name, const QByteArray& text)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot write %s", qPrintable(path));
        file.write(text);
        return path;
    }

private slots:
    // Signatures made by libsodium from the same inputs: our message bytes,
    // our verification and our signing must all agree with them.
    void knownAnswers_data()
    {
        QTest::addColumn<QString>("group");
        QSettings vectors(QStringLiteral(QUORW_SIGNATURE_VECTORS), QSettings::IniFormat);
        const QStringList groups = vectors.childGroups();
        QVERIFY2(groups.size() >= 2, "the vector file holds at least two vectors");
        for (const QString& group : groups)
            QTest::newRow(qPrintable(group)) << group;
    }

    void knownAnswers()
    {
        QFETCH(QString, group);
        QSettings vectors(QStringLiteral(QUORW_SIGNATURE_VECTORS), QSettings::IniFormat);
        vectors.beginGroup(group);
        const auto value = [&](const char* key) { return vectors.value(QLatin1String(key)).toString(); };

        const std::vector<std::byte> seed = fromHex(value("seed"));
        QCOMPARE(seed.size(), std::size_t(32));
        const Ed25519SecretKey key = Ed25519SecretKey::fromSeed(std::span<const std::byte, 32>(seed.data(), 32));
        QCOMPARE(QString::fromStdString(toBase64(key.publicKey())), value("public_key"));

        const std::vector<std::byte> package = fromHex(value("package"));
        ReceivedPackage received{value("aplicatie").toStdString(), value("data_ver").toStdString(), package.size(),
                                 Sha256::of(package)};
        QCOMPARE(QString::number(received.size), value("lungime"));
        QCOMPARE(QString::fromStdString(Sha256::hex(received.sha256)), value("sha256"));
        const std::string message = signedMessage(received);
        QCOMPARE(toHex(asBytes(message)), value("message"));

        const std::vector<std::byte> signature = fromHex(value("semnatura"));
        const Ed25519PublicKey publicKey = publicKeyFromBase64(value("public_key"));
        QVERIFY(ed25519Verify(publicKey, asBytes(message), signature));
        QCOMPARE(toHex(key.sign(asBytes(message))), value("semnatura"));

        std::vector<std::byte> flipped = signature;
        flipped[17] ^= std::byte{0x01};
        QVERIFY(!ed25519Verify(publicKey, asBytes(message), flipped));
        std::string changed = message;
        changed[changed.size() - 2] ^= 0x01;
        QVERIFY(!ed25519Verify(publicKey, asBytes(changed), signature));
        QVERIFY(!ed25519Verify(publicKey, asBytes(message), std::span(signature).first(63)));
    }

    void pemRoundTripKeepsTheKeyAndRejectsOtherKeys()
    {
        const Ed25519SecretKey key = Ed25519SecretKey::generate();
        const std::string pem = key.toPem();
        QVERIFY(pem.starts_with("-----BEGIN PRIVATE KEY-----\n"));
        QVERIFY(Ed25519SecretKey::fromPem("comment line\n" + pem).publicKey() == key.publicKey());
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ed25519SecretKey::fromPem(kP256Pem));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ed25519SecretKey::fromPem(kEncryptedEd25519Pem));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, Ed25519SecretKey::fromPem("not a key"));
    }

    void keyFileIsOwnersOnlyAndNeverOverwritten()
    {
        const SigningKey key{"vendor-2024", Ed25519SecretKey::generate()};
        const QString keys = dir_.filePath(QStringLiteral("keys"));
        const QString path = writeNewKeyFile(keys, key);
        QCOMPARE(path, keys + QStringLiteral("/vendor-2024.key"));
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions(QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(QFile::permissions(keys) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
                 QFile::Permissions());

        const SigningKey read = readKeyFile(path);
        QCOMPARE(read.id, key.id);
        QVERIFY(read.key.publicKey() == key.key.publicKey());

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        const SigningKey other{"vendor-2024", Ed25519SecretKey::generate()};
        QVERIFY_THROWS_EXCEPTION(KeyFileError, writeNewKeyFile(keys, other));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        QCOMPARE(QDir(keys).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("vendor-2024.key")});
    }

    void unusableKeyFilesAreNamedWithoutTheirContent_data()
    {
        QTest::addColumn<QByteArray>("content"); // "-" for no file
        QTest::addColumn<QString>("reason");

        const QByteArray pem = QByteArray::fromStdString(Ed25519SecretKey::generate().toPem());
        QTest::newRow("missing") << QByteArray("-") << "does not exist";
        QTest::newRow("no id line") << pem << "has no \"Key-Id: ID\" line";
        QTest::newRow("id line after the key") << pem + "Key-Id: a\n" << "has no \"Key-Id: ID\" line";
        QTest::newRow("bad id") << "Key-Id: a b\n" + pem << "key id is not";
        QTest::newRow("not PEM") << QByteArray("Key-Id: a\nsecret text\n") << "no unencrypted PEM private key";
        QTest::newRow("P-256 key") << "Key-Id: a\n" + QByteArray(kP256Pem) << "not an Ed25519 key";
        QTest::newRow("encrypted") << "Key-Id: a\n" + QByteArray(kEncryptedEd25519Pem)
                                   << "no unencrypted PEM private key";
    }

    void unusableKeyFilesAreNamedWithoutTheirContent()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString path = content == "-" ? dir_.filePath(QStringLiteral("absent.key"))
                                            : writeFile(QStringLiteral("bad.key"), content);
        try {
            readKeyFile(path);
            QFAIL("an unusable key file was read");
        } catch (const KeyFileError& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(path) && message.contains(reason), qPrintable(message));
            QVERIFY2(!message.contains(QStringLiteral("MC4CAQ")) && !message.contains(QStringLiteral("secret text")),
                     qPrintable(message));
        }
    }

    void publicKeysSetting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("ids");   // when it reads
        QTest::addColumn<QString>("message");   // when it does not

        const QString a = QString::fromStdString(toBase64(Ed25519SecretKey::generate().publicKey()));
        const QString b = QString::fromStdString(toBase64(Ed25519SecretKey::generate().publicKey()));
        const QString prefix = QStringLiteral("Setarea PublicKeys din UpdateQUORw.ini: ");
        // The last digit of a 32-byte key carries two bits past its end.
        const QByteArray alphabet("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
        QByteArray stray = a.toLatin1();
        stray[stray.size() - 2] = alphabet[alphabet.indexOf(stray[stray.size() - 2]) ^ 1];
        QCOMPARE(QByteArray::fromBase64(stray), QByteArray::fromBase64(a.toLatin1()));

        QTest::newRow("empty") << QString() << QStringList() << QString();
        QTest::newRow("blanks only") << QStringLiteral(" \t ") << QStringList() << QString();
        QTest::newRow("one") << "vendor:" + a << QStringList{"vendor"} << QString();
        QTest::newRow("two, extra blanks") << "  old:" + a + " \t new:" + b + " " << QStringList{"old", "new"} << QString();
        QTest::newRow("no colon") << QStringLiteral("x") << QStringList()
                                  << prefix + "intrarea \"x\" nu este de forma id:cheie";
        QTest::newRow("no id") << ":" + a << QStringList() << prefix + "intrarea \":" + a + "\" nu are un id inainte de \":\"";
        QTest::newRow("duplicate id") << "k:" + a + " k:" + b << QStringList() << prefix + "cheia \"k\" apare de doua ori";
        QTest::newRow("not base64") << QStringLiteral("k:not*base64") << QStringList()
                                    << prefix + "cheia \"k\" nu este scrisa in base64";
        QTest::newRow("no padding") << "k:" + a.chopped(1) << QStringList() << prefix + "cheia \"k\" nu este scrisa in base64";
        QTest::newRow("stray bits") << "k:" + QString::fromLatin1(stray) << QStringList()
                                    << prefix + "cheia \"k\" nu este scrisa in base64";
        QTest::newRow("31 bytes") << "k:" + QString::fromLatin1(QByteArray(31, 'x').toBase64()) << QStringList()
                                  << prefix + "cheia \"k\" are 31 octeti in loc de 32";
        QTest::newRow("second entry bad") << "ok:" + a + " k:" + QString::fromLatin1(QByteArray(64, 'x').toBase64())
                                          << QStringList() << prefix + "cheia \"k\" are 64 octeti in loc de 32";
    }

    void publicKeysSetting()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, ids);
        QFETCH(QString, message);
        try {
            const PublicKeyRing ring = PublicKeyRing::fromSetting(text, QStringLiteral("UpdateQUORw.ini"));
            QVERIFY2(message.isEmpty(), "a malformed entry was accepted");
            QStringList read;
            for (const auto& entry : ring.entries()) {
                read << QString::fromStdString(entry.id);
                QVERIFY(ring.find(entry.id) == &entry.key);
                QVERIFY(text.contains(QString::fromStdString(publicKeyEntry(entry.id, entry.key))));
            }
            QCOMPARE(read, ids);
            QVERIFY(ring.find("absent") == nullptr);
        } catch (const SettingsError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), message);
        }
    }

    void signedTimestampText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("signable");
        QTest::newRow("six digits") << "2017-03-08 10:15:30.123456" << true;
        QTest::newRow("midnight") << "2017-01-01 00:00:00.000000" << true;
        QTest::newRow("server's short fraction") << "2017-03-08 10:15:30.75" << false;
        QTest::newRow("no fraction") << "2017-01-01 00:00:00" << false;
        QTest::newRow("with zone") << "2017-03-08 10:15:30.123456+02" << false;
        QTest::newRow("T separator") << "2017-03-08T10:15:30.123456" << false;
        QTest::newRow("infinity") << "infinity" << false;
    }

    void signedTimestampText()
    {
        QFETCH(QString, text);
        QFETCH(bool, signable);
        QCOMPARE(isSignedTimestampText(text.toStdString()), signable);
    }
};

QTEST_GUILESS_MAIN(SignatureTest)
#include "tst_signature.moc"
