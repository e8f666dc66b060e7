#include "catalogue/CatalogueError.h"
#include "catalogue/SignatureCheck.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SignedCatalogue.h"

#include <QTest>

using namespace quorw::catalogue;
using namespace quorw::test;

namespace {

QByteArray changedByte(QByteArray bytes)
{
    bytes[7] = char(bytes[7] ^ 0x20);
    return bytes;
}

} // namespace

class SignatureCheckTest : public QObject {
    Q_OBJECT

    const SigningKey vendorA_ = testSigningKey("vendor-a");
    const SigningKey vendorB_ = testSigningKey("vendor-b");

    // Two Ledger versions signed by vendor-a and one Payroll version signed
    // by vendor-b, the way quorw-publish leaves them.
    void publishAll(PgTestDatabase& db)
    {
        QCOMPARE(publishSigned(db, vendorA_, "Ledger", kLedgerOldAt, kLedgerOld), kLedgerOldAt.toStdString());
        QCOMPARE(publishSigned(db, vendorA_, "Ledger", kLedgerNewAt, kLedgerNew, QStringLiteral("Note")),
                 "2019-07-01 07:30:00.750000");
        QCOMPARE(publishSigned(db, vendorB_, "Payroll", kPayrollAt, kPayroll), "2018-01-03 09:30:00.123000");
    }

    // Runs the check as the updater does: its read-only role, inside the
    // download's read-only snapshot.
    void checkAsUpdater(PgTestDatabase& db, const PublicKeyRing& keys, const ReceivedPackage& package)
    {
        CatalogueSettings reader = db.settings();
        reader.username = "r_" + db.name().right(8);
        reader.password = QStringLiteral("reader-pw");
        db.createRole(reader.username, *reader.password);
        PgConnection connection;
        connection.setSettings(reader);
        connection.exec("begin isolation level repeatable read, read only", {}, ResultFormat::Text);
        SignatureCheck(keys).check(connection, package);
    }

private slots:
    void initTestCase() { QUORW_REQUIRE_PG(); }

    void tampering_data()
    {
        QTest::addColumn<QString>("tamper");      // SQL run after publishing
        QTest::addColumn<QString>("aplicatie");   // what the download received
        QTest::addColumn<QString>("dataVer");
        QTest::addColumn<QByteArray>("package");
        QTest::addColumn<bool>("onlyVendorA");     // else both keys are listed
        QTest::addColumn<QString>("reason");       // empty: installs

        const QString n = QStringLiteral("2019-07-01 07:30:00.750000");
        const QString o = kLedgerOldAt;
        QTest::newRow("untouched") << "" << "Ledger" << n << kLedgerNew << false << "";
        QTest::newRow("untouched, other key") << "" << "Payroll" << "2018-01-03 09:30:00.123000" << kPayroll << false << "";
        QTest::newRow("a changed byte")
            << "" << "Ledger" << n << changedByte(kLedgerNew) << false
            << "SHA-256 " + QString::fromStdString(Sha256::hex(receivedPackage("", "", kLedgerNew).sha256))
                   + " signed, package has "
                   + QString::fromStdString(Sha256::hex(receivedPackage("", "", changedByte(kLedgerNew)).sha256));
        QTest::newRow("a changed byte, hash re-stored")
            << QStringLiteral("update ver_sig set sha256 = sha256('%1'::bytea) where data_ver = '%2'")
                   .arg(QString::fromLatin1(changedByte(kLedgerNew)), kLedgerNewAt)
            << "Ledger" << n << changedByte(kLedgerNew) << false
            << "signature by key 'vendor-a' does not verify";
        QTest::newRow("truncated") << "" << "Ledger" << n << kLedgerNew.chopped(1) << false
                                   << QStringLiteral("size %1 signed, package has %2").arg(kLedgerNew.size()).arg(kLedgerNew.size() - 1);
        QTest::newRow("unknown key") << "" << "Payroll" << "2018-01-03 09:30:00.123000" << kPayroll << true
                                     << "signed by unknown key 'vendor-b'";
        QTest::newRow("signature copied from another key's row")
            << QStringLiteral("update ver_sig set cheie = %1, semnatura = %2 where aplicatie = 'Ledger' and "
                              "data_ver = '%3'")
                   .arg(sigOf("cheie", "Payroll", kPayrollAt), sigOf("semnatura", "Payroll", kPayrollAt),
                        kLedgerNewAt)
            << "Ledger" << n << kLedgerNew << false << "signature by key 'vendor-b' does not verify";
        QTest::newRow("signature copied, key id kept")
            << QStringLiteral(
                   "update ver_sig set semnatura = %1 where aplicatie = 'Ledger' and data_ver = '%2'")
                   .arg(sigOf("semnatura", "Payroll", kPayrollAt), kLedgerNewAt)
            << "Ledger" << n << kLedgerNew << false << "signature by key 'vendor-a' does not verify";
        QTest::newRow("old version relabelled with a newer timestamp")
            << QStringLiteral(
                   "update ver set ver = (select ver from ver where data_ver = '%1') where data_ver = '%2';"
                   "update ver_sig set lungime = %3, sha256 = %4, semnatura = %5 where data_ver = '%2'")
                   .arg(kLedgerOldAt, kLedgerNewAt, sigOf("lungime", "Ledger", kLedgerOldAt),
                        sigOf("sha256", "Ledger", kLedgerOldAt), sigOf("semnatura", "Ledger", kLedgerOldAt))
            << "Ledger" << n << kLedgerOld << false << "signature by key 'vendor-a' does not verify";
        QTest::newRow("package relabelled as another module")
            << QStringLiteral(
                   "update ver_sig set lungime = %1, sha256 = %2, cheie = 'vendor-a', semnatura = %3 "
                   "where aplicatie = 'Payroll'")
                   .arg(sigOf("lungime", "Ledger", kLedgerOldAt), sigOf("sha256", "Ledger", kLedgerOldAt),
                        sigOf("semnatura", "Ledger", kLedgerOldAt))
            << "Payroll"
            << "2018-01-03 09:30:00.123000" << kLedgerOld << false
            << "signature by key 'vendor-a' does not verify";
        QTest::newRow("missing row")
            << QStringLiteral("delete from ver_sig where data_ver = '%1'").arg(kLedgerNewAt) << "Ledger" << n
            << kLedgerNew << false << "no signature row in ver_sig";
        QTest::newRow("missing table") << "drop table ver_sig" << "Ledger" << n << kLedgerNew << false
                                       << "no table ver_sig in the catalogue";
        QTest::newRow("stored hash of 31 bytes")
            << "update ver_sig set sha256 = substring(sha256 from 2)" << "Ledger" << n << kLedgerNew << false
            << "stored SHA-256 is 31 bytes, not 32";
        QTest::newRow("stored signature of 65 bytes")
            << "update ver_sig set semnatura = semnatura || '\\x00'::bytea" << "Ledger" << n << kLedgerNew << false
            << "stored signature is 65 bytes, not 64";
        QTest::newRow("timestamp as the listing shows it")
            << ""
            << "Ledger" << kLedgerNewAt << kLedgerNew << false
            << "timestamp '2019-07-01 07:30:00.75' is not written YYYY-MM-DD HH:MM:SS.ffffff";
        QTest::newRow("version that was never signed")
            << "insert into ver values ('Ledger', '2020-01-01', null, 'x')" << "Ledger" << "2020-01-01 00:00:00.000000"
            << QByteArray("x") << false << "no signature row in ver_sig";
        QTest::newRow("old version's own row still valid") << "" << "Ledger" << o << kLedgerOld << true << "";
    }

    void tampering()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, aplicatie);
        QFETCH(QString, dataVer);
        QFETCH(QByteArray, package);
        QFETCH(bool, onlyVendorA);
        QFETCH(QString, reason);

        PgTestDatabase db;
        publishAll(db);
        if (!tamper.isEmpty())
            db.exec(tamper);
        const PublicKeyRing keys = onlyVendorA ? ringOf({&vendorA_}) : ringOf({&vendorA_, &vendorB_});
        try {
            checkAsUpdater(db, keys, receivedPackage(aplicatie, dataVer.toStdString(), package));
            QVERIFY2(reason.isEmpty(), qPrintable("accepted; expected: " + reason));
        } catch (const SignatureError& e) {
            QCOMPARE(QString::fromUtf8(e.what()), reason);
        }
    }

    // A role that may not read ver_sig cannot tell whether a signature holds:
    // that is the catalogue failing, not the package.
    void unreadableSignatureTableIsACatalogueError()
    {
        PgTestDatabase db;
        CatalogueSettings reader = db.settings();
        reader.username = "r_" + db.name().right(8);
        reader.password = QStringLiteral("reader-pw");
        db.createRole(reader.username, *reader.password); // before ver_sig exists: no right to it
        publishAll(db);

        PgConnection connection;
        connection.setSettings(reader);
        try {
            SignatureCheck(ringOf({&vendorA_}))
                .check(connection, receivedPackage("Ledger", kLedgerOldAt.toStdString(), kLedgerOld));
            QFAIL("checked without reading ver_sig");
        } catch (const SignatureError& e) {
            QFAIL(e.what());
        } catch (const QueryError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("permission denied")), e.what());
            QCOMPARE(e.sqlState(), std::string("42501")); // insufficient_privilege
        }
    }
};

QTEST_GUILESS_MAIN(SignatureCheckTest)
#include "tst_signature_check.moc"
