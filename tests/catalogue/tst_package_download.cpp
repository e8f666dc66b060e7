/*
 * Exercises PackageDownload, which reads one version's stored package from the catalogue in slices
 * and hands them to a PackageSink, resuming after a lost connection, restarting the sink when the
 * stored package changed, refusing a missing or empty package, running an optional PackageCheck
 * and honouring cancel. A MemorySink keeps the bytes, counts writes and restarts, and calls
 * afterWrite after every slice, so a case can delete or replace the row, end the download's server
 * process or cancel at a chosen slice. deliver maps the three download exceptions to an Outcome so
 * that cases compare kind, user message and reason as plain text. Catalogue sets up one Ledger
 * version stored either external (never compressed) or with the server's default, compressed,
 * storage, and each case checks which one it got.
 */
#include "catalogue/CatalogueError.h"
#include "catalogue/PackageDownload.h"
#include "catalogue/Sha256.h"
#include "tests/support/PgTestDatabase.h"

#include <QTest>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <set>

using namespace quorw::catalogue;
using namespace std::chrono_literals;
namespace install = quorw::install;
using quorw::test::PgTestDatabase;

namespace {

const QString kKey = QStringLiteral("Ledger");
const std::string kStoredTime = "2017-03-08 10:15:30.123456";
// The version as the grid shows it under LC_ALL=ro_RO.UTF-8.
const std::string kVersion = "Ledger din 08.03.2017 10:15:30";

// Text-like bytes, so that the server compresses them where it may.
QByteArray packageBytes(int size, char flavour)
{
    // Appends numbered lines until the size is reached, then cuts to the exact size; for i = 1 the
    // line is "linia 7919 a pachetului A".
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += "linia " + QByteArray::number(i * 7919 % 100003) + " a pachetului " + flavour + '\n';
    out.truncate(size);
    return out;
}

QByteArray bytesOf(std::span<const std::byte> span)
{
    // Copies the slice's bytes into a QByteArray.
    return QByteArray(reinterpret_cast<const char*>(span.data()), qsizetype(span.size()));
}

std::string sha256Hex(const QByteArray& bytes)
{
    // Hex digest of the bytes, for comparing with the download's own sha256Hex.
    return Sha256::hex(Sha256::of(std::as_bytes(std::span(bytes.constData(), std::size_t(bytes.size())))));
}

// Keeps what it receives; `afterWrite` lets a case act between two slices.
class MemorySink final : public install::PackageSink {
public:
    void write(std::span<const std::byte> slice) override
    {
        // writtenInAll also counts bytes later dropped by restart, so it exceeds the package size
        // whenever any byte was sent twice.
        bytes += bytesOf(slice);
        writtenInAll += slice.size();
        ++writes;
        if (afterWrite)
            afterWrite(writes);
    }
    void restart() override
    {
        // Drops what was received so far; writes keeps counting across the restart.
        bytes.clear();
        ++restarts;
    }

    QByteArray bytes;
    std::uint64_t writtenInAll = 0;
    int writes = 0;
    int restarts = 0;
    // Called with the running write count, starting at 1 for the first slice.
    std::function<void(int)> afterWrite;
};

struct Outcome {
    QString kind; // delivered, refused, failed, cancelled
    QString userMessage;
    QString reason;
};

// Anything other than these three exceptions leaves deliver unchanged; the sink-error case depends
// on that.
Outcome deliver(PackageDownload& download, install::PackageSink& sink)
{
    try {
        download.deliver(sink);
        return {QStringLiteral("delivered"), {}, {}};
    } catch (const install::PackageRefused& e) {
        return {QStringLiteral("refused"), QString::fromStdString(e.userMessage()), QString::fromUtf8(e.what())};
    } catch (const install::DownloadFailed& e) {
        return {QStringLiteral("failed"), QString::fromStdString(e.userMessage()), QString::fromUtf8(e.what())};
    } catch (const install::DownloadCancelled&) {
        return {QStringLiteral("cancelled"), {}, {}};
    }
}

// Short pauses keep the retry cases fast; three pauses mean up to three reconnect attempts after a
// loss.
PackageDownloadOptions quickOptions(std::uint32_t sliceBytes = 1000)
{
    PackageDownloadOptions options;
    options.sliceBytes = sliceBytes;
    options.reconnectPauses = {10ms, 20ms, 40ms};
    return options;
}

// A catalogue with one version of Ledger, its package stored as asked.
struct Catalogue {
    Catalogue(const QString& storage, const QByteArray& package)
    {
        // External storage stores the value out of line without compression; otherwise the server
        // is free to compress these text-like bytes.
        if (storage == QStringLiteral("external"))
            db.exec(QStringLiteral("alter table ver alter column ver set storage external"));
        db.insert(kKey, QString::fromStdString(kStoredTime), std::nullopt, package);
    }

    // Whether the server keeps the package compressed: what decides how it is sliced.
    bool compressed()
    {
        // pg_column_compression gives null for a value stored uncompressed.
        return db.exec(QStringLiteral("select pg_column_compression(ver) is not null from ver"), {})
                   .text(0, 0)
               == "t";
    }

    void replacePackage(const QByteArray& package)
    {
        // The package travels as bytea hex text, cast on the server side.
        db.exec(QStringLiteral("update ver set ver = $1::bytea"), {("\\x" + package.toHex()).toStdString()});
    }

    std::unique_ptr<PackageDownload> download(PackageDownloadOptions options = quickOptions())
    {
        // The version is named by key and by the stored time parsed from server text, as a
        // delivery looks it up.
        return std::make_unique<PackageDownload>(db.settings(), kKey, Timestamp::fromServerText(kStoredTime),
                                                 std::move(options));
    }

    PgTestDatabase db;
};

// What afterWrite does on write atWrite; the cut faults end the download's server process after
// their change, so the next session sees the change.
enum Fault {
    NoFault,
    Cut,                  // the download's server process ended after the slice
    CutTwice,             // ... and again 20 slices later
    DeletedInSnapshot,    // the version deleted, no cut
    ChangedInSnapshot,    // the version's package replaced, no cut
    DeletedThenCut,
    ResizedThenCut,       // replaced by a package of another size
    SameSizeChangedThenCut,
    EmptiedThenCut,
    Cancelled,
};

// A package check that records what it was given and can refuse it.
class RecordingCheck final : public PackageCheck {
public:
    // Runs on the connection it is given, recording its server process and the rows it sees so a
    // case can tell whether the check ran in the download's own session and snapshot.
    void check(PgConnection& connection, const ReceivedPackage& package) const override
    {
        ++calls;
        received = package;
        backendPid = std::stoi(std::string(connection.exec("select pg_backend_pid()", {}, ResultFormat::Text).text(0, 0)));
        rowsSeen = std::stoi(std::string(connection.exec("select count(*) from ver", {}, ResultFormat::Text).text(0, 0)));
        if (onCheck)
            onCheck(connection, calls);
    }

    // Mutable because check is a const method.
    mutable int calls = 0;
    mutable ReceivedPackage received;
    mutable int backendPid = 0;
    mutable int rowsSeen = -1;
    std::function<void(PgConnection&, int)> onCheck;
};

} // namespace

class PackageDownloadTest : public QObject {
    Q_OBJECT

private slots:
    void init() { QUORW_REQUIRE_PG(); }

    void deliveryThroughFaults_data()
    {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<int>("fault");
        QTest::addColumn<int>("atWrite");
        QTest::addColumn<int>("sliceBytes");
        QTest::addColumn<QString>("outcome");  // delivered: the package as published; "new": its replacement
        QTest::addColumn<int>("restarts");

        // Every row runs once with each storage.
        for (const char* storage : {"external", "compressed"}) {
            const auto row = [&](const char* name) { return &QTest::addRow("%s, %s", storage, name); };
            *row("whole") << storage << int(NoFault) << 0 << 1000 << "delivered" << 0;
            *row("slice not dividing the size") << storage << int(NoFault) << 0 << 999 << "delivered" << 0;
            *row("one slice bigger than the package") << storage << int(NoFault) << 0 << (1 << 20) << "delivered" << 0;
            *row("cut after slice 3") << storage << int(Cut) << 3 << 1000 << "delivered" << 0;
            *row("cut after a whole fetch") << storage << int(Cut) << 16 << 1000 << "delivered" << 0;
            *row("cut twice") << storage << int(CutTwice) << 2 << 1000 << "delivered" << 0;
            *row("deleted within the snapshot") << storage << int(DeletedInSnapshot) << 2 << 1000 << "delivered" << 0;
            *row("changed within the snapshot") << storage << int(ChangedInSnapshot) << 2 << 1000 << "delivered" << 0;
            *row("deleted, then cut") << storage << int(DeletedThenCut) << 2 << 1000 << "refused-gone" << 0;
            *row("size changed, then cut") << storage << int(ResizedThenCut) << 2 << 1000 << "new" << 1;
            *row("same size, other bytes, then cut") << storage << int(SameSizeChangedThenCut) << 2 << 1000 << "new" << 1;
            *row("emptied, then cut") << storage << int(EmptiedThenCut) << 2 << 1000 << "refused-empty" << 0;
            *row("cancelled after slice 3") << storage << int(Cancelled) << 3 << 1000 << "cancelled" << 0;
        }
    }

    void deliveryThroughFaults()
    {
        QFETCH(QString, storage);
        QFETCH(int, fault);
        QFETCH(int, atWrite);
        QFETCH(int, sliceBytes);
        QFETCH(QString, outcome);
        QFETCH(int, restarts);

        // With 1000-byte slices the 64,000 bytes arrive in 64 writes; with 999 they take 65, the
        // last holding 64 bytes; with 1 MiB a single write.
        const QByteArray published = packageBytes(64'000, 'A');
        // Same size for the same-size fault so that only the content differs; otherwise the
        // replacement is 50,123 bytes.
        const QByteArray replacement =
            fault == SameSizeChangedThenCut ? packageBytes(64'000, 'B') : packageBytes(50'123, 'B');
        Catalogue catalogue(storage, published);
        QCOMPARE(catalogue.compressed(), storage == QStringLiteral("compressed"));
        const auto download = catalogue.download(quickOptions(std::uint32_t(sliceBytes)));

        MemorySink sink;
        std::set<int> backends;
        sink.afterWrite = [&](int write) {
            // Every distinct server process seen while writing, to count the sessions the delivery
            // used.
            backends.insert(download->backendPid());
            // Until the sink restarts, the total is the published size; after a restart it is the
            // replacement's.
            QCOMPARE(download->totalBytes(), std::uint64_t(sink.restarts ? replacement.size() : published.size()));
            if (write == atWrite) {
                switch (fault) {
                case DeletedInSnapshot:
                case DeletedThenCut:
                    catalogue.db.exec(QStringLiteral("delete from ver"));
                    break;
                case ChangedInSnapshot:
                case ResizedThenCut:
                case SameSizeChangedThenCut:
                    catalogue.replacePackage(replacement);
                    break;
                case EmptiedThenCut:
                    catalogue.replacePackage(QByteArray());
                    break;
                case Cancelled:
                    download->cancel();
                    break;
                }
            }
            // Without a cut, a delete or replace leaves the running session's snapshot on the
            // published package, which is why those rows still expect it delivered.
            const bool cut = (fault == Cut || fault == DeletedThenCut || fault == ResizedThenCut
                              || fault == SameSizeChangedThenCut || fault == EmptiedThenCut)
                                 && write == atWrite;
            if (cut || (fault == CutTwice && (write == atWrite || write == atWrite + 20)))
                QVERIFY(PgTestDatabase::terminateBackend(download->backendPid()));
        };

        const Outcome result = deliver(*download, sink);
        // The delivery's connection is closed whether it succeeds, fails or is refused.
        QCOMPARE(download->backendPid(), 0); // the connection ends with the delivery

        if (outcome == QStringLiteral("delivered") || outcome == QStringLiteral("new")) {
            const QByteArray& expected = outcome == QStringLiteral("new") ? replacement : published;
            QCOMPARE(result.kind, QStringLiteral("delivered"));
            QCOMPARE(sink.bytes.size(), expected.size());
            QVERIFY(sink.bytes == expected);
            QCOMPARE(sink.restarts, restarts);
            // Without a restart, bytes written equal the size, proving a resume continues where it
            // stopped.
            if (restarts == 0) // a resume sends no byte twice
                QCOMPARE(sink.writtenInAll, std::uint64_t(expected.size()));
            QCOMPARE(download->sha256Hex(), sha256Hex(expected));
            QCOMPARE(download->totalBytes(), std::uint64_t(expected.size()));
            QCOMPARE(download->receivedBytes(), std::uint64_t(expected.size()));
            // Sessions: three after two cuts, two after one cut or a restart, one otherwise.
            const std::size_t sessions = fault == CutTwice ? 3 : fault == Cut || restarts ? 2 : 1;
            QCOMPARE(backends.size(), sessions);
        } else if (outcome == QStringLiteral("refused-gone")) {
            QCOMPARE(result.kind, QStringLiteral("refused"));
            QCOMPARE(result.userMessage, QString::fromStdString("Versiunea " + kVersion + " nu mai exista in catalog!"));
        } else if (outcome == QStringLiteral("refused-empty")) {
            QCOMPARE(result.kind, QStringLiteral("refused"));
            QCOMPARE(result.userMessage, QString::fromStdString("Versiunea " + kVersion + " nu are pachet!"));
        } else {
            QCOMPARE(result.kind, QStringLiteral("cancelled"));
            // The cancel came from within write atWrite, and no write followed it.
            QCOMPARE(sink.writes, atWrite); // nothing after the cancel
            // No digest is reported for a cancelled delivery.
            QCOMPARE(download->sha256Hex(), std::string());
        }
    }

    void versionWithoutPackage_data()
    {
        QTest::addColumn<QString>("row"); // the version's row: null, empty, none
        QTest::addColumn<QString>("message");

        QTest::newRow("NULL package") << "null" << QString::fromStdString("Versiunea " + kVersion + " nu are pachet!");
        QTest::newRow("0 bytes") << "empty" << QString::fromStdString("Versiunea " + kVersion + " nu are pachet!");
        QTest::newRow("no row") << "none" << QString::fromStdString("Versiunea " + kVersion + " nu mai exista in catalog!");
    }

    void versionWithoutPackage()
    {
        QFETCH(QString, row);
        QFETCH(QString, message);
        PgTestDatabase db;
        // Another version of the key, and the same time for another key, stay out of it.
        db.insert(kKey, "2017-03-08 10:15:31", std::nullopt, "other version");
        db.insert("Payroll", QString::fromStdString(kStoredTime), std::nullopt, "other key");
        if (row != QStringLiteral("none"))
            db.exec("insert into ver (aplicatie, data_ver, ver) values ($1, $2, $3::bytea)",
                    {kKey.toStdString(), kStoredTime,
                     row == QStringLiteral("null") ? std::nullopt : std::optional<std::string>("")});
        PackageDownload download(db.settings(), kKey, Timestamp::fromServerText(kStoredTime), quickOptions());
        MemorySink sink;

        const Outcome result = deliver(download, sink);

        QCOMPARE(result.kind, QStringLiteral("refused"));
        QCOMPARE(result.userMessage, message);
        QVERIFY(!result.reason.isEmpty());
        // A refusal comes before any slice reaches the sink.
        QCOMPARE(sink.writes, 0);
        QCOMPARE(download.receivedBytes(), std::uint64_t(0));
    }

    void checkRunsInTheSnapshotOnWhatArrived()
    {
        PgTestDatabase db;
        const QByteArray package = packageBytes(10'000, 'C');
        db.insert(kKey, "2017-03-08 10:15:30.1", std::nullopt, package);
        auto check = std::make_shared<RecordingCheck>();
        PackageDownloadOptions options = quickOptions();
        options.check = check;
        PackageDownload download(db.settings(), kKey, Timestamp::fromServerText("2017-03-08 10:15:30.1"), options);
        MemorySink sink;
        int pidWhileWriting = 0;
        sink.afterWrite = [&](int write) {
            pidWhileWriting = download.backendPid();
            // 10,000 bytes at 1000 per slice: write 10 is the last one.
            if (write == 10) // the last slice: gone for everyone else, not for the check
                db.exec(QStringLiteral("delete from ver"));
        };

        QCOMPARE(deliver(download, sink).kind, QStringLiteral("delivered"));

        QCOMPARE(check->calls, 1);
        QCOMPARE(check->received.key, std::string("Ledger"));
        // The stored time comes back with six fractional digits, ".1" as ".100000".
        QCOMPARE(check->received.dataVerText, std::string("2017-03-08 10:15:30.100000"));
        QCOMPARE(check->received.size, std::uint64_t(10'000));
        QCOMPARE(Sha256::hex(check->received.sha256), sha256Hex(package));
        // The check ran on the same server process that sent the slices.
        QCOMPARE(check->backendPid, pidWhileWriting);
        // It still sees the row deleted after the last slice, so it runs in the download's
        // snapshot.
        QCOMPARE(check->rowsSeen, 1);
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<QString>("checkDoes"); // refuse, fail, lose its connection once
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("calls");

        QTest::newRow("bad signature")
            << "refuse" << "refused" << QString::fromStdString("Pachetul " + kVersion + " nu are o semnatura valida!")
            << "semnatura nu corespunde cheii" << 1;
        QTest::newRow("catalogue error")
            << "fail" << "failed"
            << QString::fromStdString("Pachetul " + kVersion + " nu a putut fi descarcat din catalog: ")
                   + "ERROR:  division by zero"
            << "ERROR:  division by zero" << 1;
        // The check ends its own server process on the first call and is run a second time, with
        // the delivery still succeeding.
        QTest::newRow("connection lost during the check") << "lose" << "delivered" << "" << "" << 2;
    }

    void checkOutcomes()
    {
        QFETCH(QString, checkDoes);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(QString, reason);
        QFETCH(int, calls);
        const QByteArray package = packageBytes(5'000, 'D');
        Catalogue catalogue(QStringLiteral("external"), package);
        auto check = std::make_shared<RecordingCheck>();
        check->onCheck = [&](PgConnection& connection, int call) {
            if (checkDoes == QStringLiteral("refuse"))
                throw SignatureError("semnatura nu corespunde cheii");
            if (checkDoes == QStringLiteral("fail"))
                connection.exec("select 1 / 0", {}, ResultFormat::Text);
            if (checkDoes == QStringLiteral("lose") && call == 1) {
                QVERIFY(PgTestDatabase::terminateBackend(check->backendPid));
                connection.exec("select 1", {}, ResultFormat::Text);
            }
        };
        PackageDownloadOptions options = quickOptions();
        options.check = check;
        const auto download = catalogue.download(options);
        MemorySink sink;

        const Outcome result = deliver(*download, sink);

        QCOMPARE(result.kind, kind);
        QCOMPARE(result.userMessage, message);
        QCOMPARE(result.reason, reason);
        QCOMPARE(check->calls, calls);
        // The check runs after all the bytes arrived, whatever it then decides.
        QVERIFY(sink.bytes == package);
        QCOMPARE(sink.restarts, 0);
        // A digest is given only for a delivered package.
        QCOMPARE(download->sha256Hex(), kind == QStringLiteral("delivered") ? sha256Hex(package) : std::string());
    }

    void catalogueThatStaysDownFailsAfterTheRetries()
    {
        Catalogue catalogue(QStringLiteral("external"), packageBytes(64'000, 'E'));
        const auto download = catalogue.download();
        MemorySink sink;
        sink.afterWrite = [&](int write) {
            if (write == 3) {
                // The server refuses new connections and the current session is ended, so each
                // reconnect attempt fails until the pauses run out.
                catalogue.db.acceptConnections(false);
                QVERIFY(PgTestDatabase::terminateBackend(download->backendPid()));
            }
        };

        const Outcome result = deliver(*download, sink);

        QCOMPARE(result.kind, QStringLiteral("failed"));
        QVERIFY2(result.reason.contains(QStringLiteral("is not currently accepting connections")),
                 qPrintable(result.reason));
        QCOMPARE(result.userMessage,
                 QString::fromStdString("Pachetul " + kVersion + " nu a putut fi descarcat din catalog: ") + result.reason);
        QCOMPARE(download->sha256Hex(), std::string());
        // Restores connections for the rest of the run.
        catalogue.db.acceptConnections(true);
    }

    void refusalOfTheServerIsNotRetried()
    {
        Catalogue catalogue(QStringLiteral("external"), packageBytes(1'000, 'F'));
        // The role's name is built from part of the test database's name.
        const QString role = QStringLiteral("quorw_noread_%1").arg(catalogue.db.name().section(u'_', 2));
        catalogue.db.createRole(role, QStringLiteral("parola"));
        catalogue.db.exec(QStringLiteral("revoke select on ver from %1").arg(role));
        CatalogueSettings settings = catalogue.db.settings();
        settings.username = role;
        settings.password = QStringLiteral("parola");
        PackageDownloadOptions options = quickOptions();
        // An hour-long pause, so any retry would outlast the 30-second wait below.
        options.reconnectPauses = {1h};
        PackageDownload download(settings, kKey, Timestamp::fromServerText(kStoredTime), options);
        MemorySink sink;

        // A retry would sit in its hour-long pause.
        auto delivery = std::async(std::launch::async, [&] { return deliver(download, sink); });
        const bool ended = delivery.wait_for(30s) == std::future_status::ready;
        // Cancels in any case so that a delivery stuck in its pause returns and get() does not
        // block.
        download.cancel();
        const Outcome result = delivery.get();

        QVERIFY(ended);
        QCOMPARE(result.kind, QStringLiteral("failed"));
        // The permission error is final: reported as the server's text, with no retry.
        QCOMPARE(result.reason, QStringLiteral("ERROR:  permission denied for table ver"));
        QCOMPARE(sink.writes, 0);
    }

    void cancelStopsAPauseAndANewDelivery()
    {
        PgTestDatabase db;
        db.insert(kKey, QString::fromStdString(kStoredTime), std::nullopt, "bytes");
        db.acceptConnections(false);
        PackageDownloadOptions options = quickOptions();
        options.reconnectPauses = {1h};
        PackageDownload download(db.settings(), kKey, Timestamp::fromServerText(kStoredTime), options);
        MemorySink sink;

        auto delivery = std::async(std::launch::async, [&] { return deliver(download, sink); });
        // Still running after 300 ms because it sits in its hour-long pause before retrying.
        QCOMPARE(delivery.wait_for(300ms), std::future_status::timeout); // pausing before its retry
        // Cancel ends the pause straight away rather than after the hour.
        download.cancel();
        QCOMPARE(delivery.wait_for(30s), std::future_status::ready);
        QCOMPARE(delivery.get().kind, QStringLiteral("cancelled"));

        QCOMPARE(sink.writes, 0);

        // Cancelled before it starts: nothing is asked of the catalogue.
        db.acceptConnections(true);
        PackageDownload early(db.settings(), kKey, Timestamp::fromServerText(kStoredTime), quickOptions());
        // A cancel before deliver makes the delivery end as cancelled before it starts.
        early.cancel();
        QCOMPARE(deliver(early, sink).kind, QStringLiteral("cancelled"));
        QCOMPARE(sink.writes, 0);
    }

    void sinkErrorPassesThroughUnchanged()
    {
        // A test-only error standing in for a failing disk.
        struct DiskFull : std::runtime_error {
            DiskFull() : std::runtime_error("No space left on device") {}
        };
        Catalogue catalogue(QStringLiteral("compressed"), packageBytes(64'000, 'G'));
        const auto download = catalogue.download();
        MemorySink sink;
        sink.afterWrite = [](int write) {
            if (write == 2)
                throw DiskFull();
        };

        // The sink's exception reaches the caller as its own type, not as one of the download's
        // errors.
        QVERIFY_THROWS_EXCEPTION(DiskFull, download->deliver(sink));
        QCOMPARE(sink.writes, 2);
        // Even then, the connection is closed.
        QCOMPARE(download->backendPid(), 0);
    }
};

QTEST_GUILESS_MAIN(PackageDownloadTest)
#include "tst_package_download.moc"
