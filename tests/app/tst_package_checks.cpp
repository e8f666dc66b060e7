// Packages the window must not install, through the real window, a real
// server and a real program directory: tampered or unsigned packages when the
// vendor's keys are configured, and versions without a package. Each leaves
// the installed module as it was and no temporary file, and tells the user
// which version it refused.

#include "tests/app/DownloadWindow.h"
#include "tests/support/PgTestDatabase.h"
#include "tests/support/SignedCatalogue.h"

#include "install/InstallPackage.h"

#include <QCheckBox>
#include <QTest>

using namespace quorw;
using namespace quorw::test;

namespace {

// Written into the program directory before each download; a refused package must leave these
// exact bytes in place.
const QByteArray kInstalledLedger("Ledger, the build installed before\n");
const QByteArray kInstalledPayroll("Payroll, the build installed before\n");

} // namespace

class PackageChecksTest : public QObject {
    Q_OBJECT

    const catalogue::SigningKey vendorA_ = test::testSigningKey("vendor-a");
    // Ledger's versions are published under vendorA_ and Payroll's under vendorB_. This lets rows
    // test acceptance by either listed key, and refusal when the ring holds only vendorA_.
    const catalogue::SigningKey vendorB_ = test::testSigningKey("vendor-b");

private slots:
    void initTestCase() { QUORW_REQUIRE_PG(); }

    void signatures_data()
    {
        QTest::addColumn<QString>("tamper"); // SQL run after publishing
        QTest::addColumn<QString>("key");    // the row downloaded
        QTest::addColumn<bool>("onlyVendorA");
        QTest::addColumn<bool>("installs");

        // Limits each tampering statement to the newer Ledger version, the one listed and
        // downloaded.
        const QString ledgerNew =
            QStringLiteral(" where aplicatie = 'Ledger' and data_ver = '%1'").arg(kLedgerNewAt);
        QTest::newRow("signed: installs") << "" << "Ledger" << false << true;
        QTest::newRow("signed by the other listed key: installs") << "" << "Payroll" << false << true;
        // XOR with 32 flips one bit of byte 7 and keeps the length, so only the hash or the
        // signature can reveal the change.
        QTest::newRow("a changed byte")
            << "update ver set ver = set_byte(ver, 7, get_byte(ver, 7) # 32)" + ledgerNew << "Ledger" << false << false;
        // Drops the last byte, so the length no longer matches what was signed.
        QTest::newRow("a truncated package")
            << "update ver set ver = substring(ver from 1 for octet_length(ver) - 1)" + ledgerNew << "Ledger" << false
            << false;
        QTest::newRow("signed by a key not listed") << "" << "Payroll" << true << false;
        // Puts the Payroll row's key and signature on the new Ledger row: a valid signature by a
        // listed key, but made over other bytes.
        QTest::newRow("a signature copied from another key's row")
            << QStringLiteral("update ver_sig set cheie = %1, semnatura = %2")
                       .arg(sigOf("cheie", "Payroll", kPayrollAt), sigOf("semnatura", "Payroll", kPayrollAt))
                   + ledgerNew
            << "Ledger" << false << false;
        // Stores the old Ledger bytes with their own length, hash and signature under the newer
        // timestamp. All of these agree with each other, so only a check that ties the signature
        // to the row's time can refuse it.
        QTest::newRow("an old version's signature relabelled with a newer timestamp")
            << QStringLiteral("update ver set ver = (select ver from ver where data_ver = '%1')")
                       .arg(kLedgerOldAt)
                   + ledgerNew
                   + QStringLiteral("; update ver_sig set lungime = %1, sha256 = %2, semnatura = %3")
                         .arg(sigOf("lungime", "Ledger", kLedgerOldAt),
                              sigOf("sha256", "Ledger", kLedgerOldAt),
                              sigOf("semnatura", "Ledger", kLedgerOldAt))
                   + ledgerNew
            << "Ledger" << false << false;
        // With keys configured, a missing signature row or table is refused rather than treated as
        // unsigned.
        QTest::newRow("no row in ver_sig") << "delete from ver_sig" + ledgerNew << "Ledger" << false << false;
        QTest::newRow("no table ver_sig") << "drop table ver_sig" << "Ledger" << false << false;
    }

    void signatures()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, key);
        QFETCH(bool, onlyVendorA);
        QFETCH(bool, installs);

        DownloadWindowSetup setup;
        setup.publicKeys = onlyVendorA ? test::ringOf({&vendorA_}) : test::ringOf({&vendorA_, &vendorB_});
        // The tamper SQL runs after all three publications, so it alters what was already signed.
        setup.seed = [&](PgTestDatabase& db) {
            test::publishSigned(db, vendorA_, "Ledger", kLedgerOldAt, kLedgerOld);
            test::publishSigned(db, vendorA_, "Ledger", kLedgerNewAt, kLedgerNew);
            test::publishSigned(db, vendorB_, "Payroll", kPayrollAt, kPayroll);
            if (!tamper.isEmpty())
                db.exec(tamper);
        };
        DownloadWindow w({}, setup);
        // One row per key: Ledger's two versions show as a single row.
        QCOMPARE(w.listedKeys(), (QStringList{"Ledger", "Payroll"}));
        w.programDirectory.write(QStringLiteral("Ledger.exe"), kInstalledLedger);
        w.programDirectory.write(QStringLiteral("Payroll.exe"), kInstalledPayroll);
        w.selectRow(key);
        const QString shownVersion = w.shownVersionOfCurrentRow();
        // The refusal message checked below quotes this shown time.
        QCOMPARE(shownVersion, key == QLatin1String("Ledger") ? QStringLiteral("01.07.2019 07:30:00")
                                                             : QStringLiteral("03.01.2018 09:30:00"));

        w.pressDownload();

        // A refusal reaches the user as a message, never as an error.
        QCOMPARE(w.seams.errors, QStringList());
        const QByteArray published = key == QLatin1String("Ledger") ? kLedgerNew : kPayroll;
        const QByteArray before = key == QLatin1String("Ledger") ? kInstalledLedger : kInstalledPayroll;
        if (installs) {
            QCOMPARE(w.seams.messages, QStringList{kCompletion});
            QCOMPARE(w.programDirectory.read(key + ".exe"), published);
        } else {
            QCOMPARE(w.seams.messages,
                     QStringList{QStringLiteral("Pachetul %1 din %2 nu are o semnatura valida!").arg(key, shownVersion)});
            QCOMPARE(w.programDirectory.read(key + ".exe"), before);
        }
        // Neither outcome may leave a temporary file behind.
        QCOMPARE(w.programDirectory.temporaryFiles(), QStringList());
        QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
    }

    // A catalogue that has never been signed keeps working while no keys are set.
    void withoutKeysAnUnsignedCatalogueInstalls()
    {
        // No setup, so no public keys, and a single row published without any signature.
        DownloadWindow w({{QStringLiteral("Ledger"), kLedgerNewAt, kLedgerNew}});
        w.programDirectory.write(QStringLiteral("Ledger.exe"), kInstalledLedger);
        w.selectRow(QStringLiteral("Ledger"));

        w.pressDownload();

        QCOMPARE(w.seams.messages, QStringList{kCompletion});
        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), kLedgerNew);
    }

    void versionWithoutPackage_data()
    {
        QTest::addColumn<QString>("package"); // what the row holds in place of one
        QTest::addColumn<bool>("selectAll");
        // NULL and a zero-length bytea must both count as no package; with select all on, the
        // other modules still install.
        QTest::newRow("NULL, single row") << "null" << false;
        QTest::newRow("NULL, select all goes on") << "null" << true;
        QTest::newRow("0 bytes, single row") << "''::bytea" << false;
        QTest::newRow("0 bytes, select all goes on") << "''::bytea" << true;
    }

    void versionWithoutPackage()
    {
        QFETCH(QString, package);
        QFETCH(bool, selectAll);

        DownloadWindow w(threeModules());
        // Empties every Ledger version, so whichever one is listed has no package.
        w.db.exec(QStringLiteral("update ver set ver = %1 where aplicatie = 'Ledger'").arg(package));
        w.programDirectory.write(QStringLiteral("Ledger.exe"), kInstalledLedger);
        w.selectRowOrAll(QStringLiteral("Ledger"), selectAll);

        w.pressDownload();

        QStringList messages{QStringLiteral("Versiunea Ledger din 08.03.2017 10:15:30 nu are pachet!")};
        // Under select all the refusal does not stop the run, and the completion message follows
        // it.
        if (selectAll)
            messages << kCompletion;
        QCOMPARE(w.seams.messages, messages);
        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), kInstalledLedger);
        QCOMPARE(w.programDirectory.temporaryFiles(), QStringList());
        // Customers and Treasury from threeModules are installed only when select all was on.
        QCOMPARE(w.programDirectory.exists(QStringLiteral("Customers.exe")), selectAll);
        QCOMPARE(w.programDirectory.exists(QStringLiteral("Treasury.exe")), selectAll);
        QVERIFY(!w.form().CheckBox1->isChecked());
    }
};

QTEST_MAIN(PackageChecksTest)
#include "tst_package_checks.moc"
