/*
 * Drives the catalogue's PostgreSQL query layer against a live test database: the latest-versions
 * listing, per-key history, package download and notes, cursor movement, parameter binding, record
 * refresh, and the errors raised for failed statements and connections. QueriesTest builds a fresh
 * PgTestDatabase in init, fills it with insert, and then works through a Catalogue helper. In that
 * helper, one listing query is closed, given new SQL and reopened for latest and history, while
 * download and notes keep fixed SQL on the same connection and only change their parameters.
 * ConnectionTest covers refused connects, password scrubbing, connections killed or dropped by the
 * server, and reconnecting. main runs both test objects in turn.
 */
#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/PgQuery.h"
#include "tests/support/PgTestDatabase.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using namespace quorw::catalogue;
using quorw::test::PgTestDatabase;
using quorw::test::VerColumns;

namespace {

// Copies a span of bytes into a QByteArray so package contents can be compared with QCOMPARE and
// printed; the cast is needed because QByteArray is built from char data.
QByteArray bytesOf(std::span<const std::byte> span)
{
    return QByteArray(reinterpret_cast<const char*>(span.data()), qsizetype(span.size()));
}

// The three queries of the window over one connection, as it uses them.
struct Catalogue {
    // Only the settings are stored here; nothing connects until a query is opened, since opening a
    // query on a closed connection connects first.
    explicit Catalogue(const CatalogueSettings& settings) { connection.setSettings(settings); }

    QStringList latest()
    {
        // Closing first makes the following open run the new text, because open on a query that is
        // already open does nothing, as walkingTheListing checks.
        listing.close();
        listing.setSql(kLatestVersionsSql);
        listing.open();
        return rows();
    }
    QStringList history(const QString& key)
    {
        listing.close();
        // The parameter is set after the text, since setSql rebuilds the parameter list from the
        // text and setParam throws std::invalid_argument for a name the current text does not
        // hold.
        listing.setSql(kHistorySql);
        listing.setParam(QStringLiteral("p_aplicatie"), key);
        listing.open();
        return rows();
    }
    // "key|server text" of every listed row, in listing order.
    QStringList rows()
    {
        QStringList out;
        // Fields read the current row, so each pass reads one row. After the loop eof is set but
        // the query stays on its last row, which lets callers read fields of a one-row result
        // straight after latest or history. Example: latest over insertThreeKeys yields
        // "Assets|2016-08-16 11:11:11.11" first.
        for (listing.first(); !listing.eof(); listing.next())
            out << aplicatie.asString() + u'|' + QString::fromStdString(dataVer.asTimestamp().serverText);
        return out;
    }
    void download(const QString& key, const Timestamp& time)
    {
        // The text was set once when the member was built, so only the two parameters change
        // between calls; closing makes open run again with them.
        downloadQuery.close();
        downloadQuery.setParam(QStringLiteral("aplicatie"), key);
        downloadQuery.setParam(QStringLiteral("data_ver"), time);
        downloadQuery.open();
    }
    void notes(const QString& key, const Timestamp& time)
    {
        // Same pattern as download, on a text-format query, with the parameter names that
        // kNotesSql holds.
        notesQuery.close();
        notesQuery.setParam(QStringLiteral("p_aplicatie"), key);
        notesQuery.setParam(QStringLiteral("p_data_ver"), time);
        notesQuery.open();
    }

    // Must stay the first member: the queries and fields below are initialised from it in
    // declaration order.
    PgConnection connection;
    PgQuery listing{connection};
    // Fields are bound by column name to listing and follow whichever text it currently runs;
    // infoVer is present but null in the latest-versions result.
    PgField aplicatie{listing, QStringLiteral("aplicatie")};
    PgField dataVer{listing, QStringLiteral("data_ver")};
    PgField infoVer{listing, QStringLiteral("info_ver")};
    // Built in binary result format, so the package column comes back as raw bytes rather than hex
    // text; the lambda runs during member initialisation, after connection exists.
    PgQuery downloadQuery = [this] {
        PgQuery q(connection, ResultFormat::Binary);
        q.setSql(kDownloadSql);
        return q;
    }();
    // The package column of the download result.
    PgField package{downloadQuery, QStringLiteral("ver")};
    PgQuery notesQuery = [this] {
        PgQuery q(connection);
        q.setSql(kNotesSql);
        return q;
    }();
    PgField modificari{notesQuery, QStringLiteral("modificari")};
};

// Keys whose order is the same under every collation.
void insertThreeKeys(PgTestDatabase& db)
{
    // Arguments are key, timestamp, notes and package. Ledger's versions go in out of time order,
    // so the newest per key (Assets 2016-08-16, Ledger 2017-03-08, Payroll 2017-01-01) must come
    // from the query's sorting, not from insertion order.
    db.insert("Ledger", "2016-01-18 12:00:01.1", "L1", "ledger 1");
    db.insert("Ledger", "2017-03-08 10:15:30.123456", "L2", "ledger 2");
    db.insert("Ledger", "2016-09-30 18:22:47.963", "L3", "ledger 3");
    db.insert("Assets", "2016-08-16 11:11:11.11", "A1", "assets 1");
    db.insert("Payroll", "2017-01-01 00:00:00", "P1", "payroll 1");
    db.insert("Payroll", "2016-01-25 16:00:00.4", "P2", "payroll 2");
}

} // namespace

// Each case starts from a new test database built in init and dropped in cleanup, so no rows carry
// over between cases or data rows.
class QueriesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestDatabase> db_;

private slots:
    void init()
    {
        QUORW_REQUIRE_PG();
        db_ = std::make_unique<PgTestDatabase>();
    }
    void cleanup() { db_.reset(); }

    // An open query with no rows is active, has count 0, is at eof and on row -1, and its fields
    // are null and read as an empty string or a null timestamp.
    void emptyTableListsNothing()
    {
        Catalogue c(db_->settings());
        QVERIFY(c.latest().isEmpty());
        QVERIFY(c.listing.active());
        QCOMPARE(c.listing.recordCount(), 0);
        QVERIFY(c.listing.eof());
        QCOMPARE(c.listing.recNo(), -1);
        QVERIFY(c.aplicatie.isNull());
        QCOMPARE(c.aplicatie.asString(), QString());
        QVERIFY(c.dataVer.asTimestamp().isNull());
        QVERIFY(c.history("Ledger").isEmpty());
    }

    // One row per key with that key's newest timestamp, keys in ascending order; the latest text
    // takes no parameters and returns three columns.
    void latestVersionsOnePerKeyNewestFirstKeyOrder()
    {
        insertThreeKeys(*db_);
        Catalogue c(db_->settings());
        QCOMPARE(c.latest(), QStringList({"Assets|2016-08-16 11:11:11.11",
                                          "Ledger|2017-03-08 10:15:30.123456",
                                          "Payroll|2017-01-01 00:00:00"}));
        QCOMPARE(c.listing.paramNames(), QStringList());
        c.listing.first();
        QVERIFY(c.infoVer.isNull());
        QCOMPARE(c.listing.result().columnCount(), 3);
    }

    // Keys match exactly: a change of case or an added blank finds nothing, and keys that look
    // like SQL or like a parameter are bound as values, so they also find nothing.
    void historyOfOneKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("newest first") << "Ledger"
                                      << QStringList({"Ledger|2017-03-08 10:15:30.123456",
                                                      "Ledger|2016-09-30 18:22:47.963",
                                                      "Ledger|2016-01-18 12:00:01.1"});
        QTest::newRow("one version") << "Assets" << QStringList({"Assets|2016-08-16 11:11:11.11"});
        QTest::newRow("other case") << "ledger" << QStringList();
        QTest::newRow("upper case") << "LEDGER" << QStringList();
        QTest::newRow("trailing blank") << "Ledger " << QStringList();
        QTest::newRow("leading blank") << " Ledger" << QStringList();
        QTest::newRow("key with a blank") << "Raport Nou" << QStringList({"Raport Nou|2018-02-02 02:02:02.2"});
        QTest::newRow("key with no rows") << "Inventory" << QStringList();
        QTest::newRow("empty key") << "" << QStringList();
        QTest::newRow("diacritics") << QString::fromUtf8("Salarii_Ţară") << QStringList({QString::fromUtf8("Salarii_Ţară|2019-01-01 01:01:01.01")});
        QTest::newRow("looks like SQL") << "x'; drop table ver; --" << QStringList();
        QTest::newRow("looks like a parameter") << ":p_aplicatie" << QStringList();
    }

    void historyOfOneKey()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        insertThreeKeys(*db_);
        // Two further keys, one with a blank and one with diacritics, both without notes, bring
        // the table to five keys.
        db_->insert("Raport Nou", "2018-02-02 02:02:02.2", std::nullopt, "r");
        db_->insert(QString::fromUtf8("Salarii_Ţară"), "2019-01-01 01:01:01.01", std::nullopt, "s");

        Catalogue c(db_->settings());
        QCOMPARE(c.history(key), rows);
        QCOMPARE(c.listing.recordCount(), rows.size());
        // The SQL-looking key was bound, not run, so all five keys are still listed afterwards.
        QCOMPARE(c.latest().size(), 5); // the table is still there, whole
    }

    // Two rows share key and timestamp. Latest collapses them into one line, while history and
    // download return both; since their order is not fixed, either package is accepted as the
    // first.
    void sameKeyAndTimestampTwice()
    {
        db_->insert("Till", "2017-11-30 23:59:59.999999", "first", "AAAA");
        db_->insert("Till", "2017-11-30 23:59:59.999999", "second", "BBBBBB");
        Catalogue c(db_->settings());
        QCOMPARE(c.latest(), QStringList({"Till|2017-11-30 23:59:59.999999"}));
        QCOMPARE(c.history("Till").size(), 2);

        c.listing.first();
        c.download(c.aplicatie.asString(), c.dataVer.asTimestamp());
        QCOMPARE(c.downloadQuery.recordCount(), 2);
        const QByteArray first = bytesOf(c.package.asBytes());
        QVERIFY2(first == "AAAA" || first == "BBBBBB", first.constData());
    }

    // Three column types times six stored times give eighteen rows, plus one timestamptz value
    // stored with an offset of +05:30.
    void timestampFoundAgain_data()
    {
        QTest::addColumn<QString>("columnType");
        QTest::addColumn<QString>("stored");

        for (const char* type : {"timestamp", "timestamp(6)", "timestamptz"}) {
            for (const char* time : {"2017-03-08 10:15:30.123456", "2017-03-08 10:15:30.000001",
                                     "2017-03-08 10:15:30.999999", "2017-01-01 00:00:00",
                                     "1999-12-31 23:59:59.5", "2016-01-01 00:00:00.000500"})
                QTest::addRow("%s %s", type, time) << type << time;
        }
        QTest::newRow("timestamptz other zone") << "timestamptz" << "2017-03-08 10:15:30.654321+05:30";
    }

    // A timestamp read from the listing must, when bound again, find its own row in both download
    // and notes at full microsecond precision.
    void timestampFoundAgain()
    {
        QFETCH(QString, columnType);
        QFETCH(QString, stored);
        VerColumns columns;
        columns.dataVer = columnType;
        PgTestDatabase db(columns);
        db.insert("Ledger", stored, QStringLiteral("note"), "package");
        // A neighbour a microsecond away must not be found instead.
        db.exec(QStringLiteral("insert into ver select aplicatie, data_ver + interval '1 microsecond', "
                               "'neighbour', 'other' from ver"));

        Catalogue c(db.settings());
        for (const bool latest : {true, false}) {
            const QStringList rows = latest ? c.latest() : c.history(QStringLiteral("Ledger"));
            // Latest: the neighbour alone; history: both, the stored one last.
            QCOMPARE(rows.size(), latest ? 1 : 2);
            // Taking the last row picks the neighbour for latest and the stored row for history,
            // so the expected package and notes differ between the two passes.
            c.listing.setRecNo(c.listing.recordCount() - 1);
            const Timestamp time = c.dataVer.asTimestamp();
            const QByteArray expected = latest ? "other" : "package";

            c.download(QStringLiteral("Ledger"), time);
            QCOMPARE(c.downloadQuery.recordCount(), 1);
            QCOMPARE(bytesOf(c.package.asBytes()), expected);

            c.notes(QStringLiteral("Ledger"), time);
            QCOMPARE(c.notesQuery.recordCount(), 1);
            QCOMPARE(c.modificari.asString(), QString(latest ? "neighbour" : "note"));

            // The binary timestamp of the download query leads back to the same row.
            const Timestamp fromDownload = PgField(c.downloadQuery, QStringLiteral("data_ver")).asTimestamp();
            QCOMPARE(fromDownload.value, time.value);
            c.notes(QStringLiteral("Ledger"), fromDownload);
            QCOMPARE(c.notesQuery.recordCount(), 1);
            QCOMPARE(c.modificari.asString(), QString(latest ? "neighbour" : "note"));
        }
    }

    void packageComesBackByteForByte_data()
    {
        QTest::addColumn<QByteArray>("package");

        // A little over 4 MB. Each byte is (i*7 + i/256) & 0xff, so i = 0 gives 0, i = 256 gives
        // (1792 + 1) & 0xff = 1, and every value from 0 to 255 occurs.
        QByteArray every(4 * 1024 * 1024 + 7, '\0');
        for (qsizetype i = 0; i < every.size(); ++i)
            every[i] = char((i * 7 + i / 256) & 0xff);
        QByteArray allValues(256, '\0');
        for (int i = 0; i < 256; ++i)
            allValues[i] = char(i);

        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("one zero byte") << QByteArray(1, '\0');
        QTest::newRow("all 256 values") << allValues;
        QTest::newRow("4 MB of every value") << every;
        // Six bytes beginning with a backslash and x, the shape of PostgreSQL's hex text for
        // bytea, which must still come back as these six raw bytes.
        QTest::newRow("looks like hex text") << QByteArray("\\x4d5a");
    }

    void packageComesBackByteForByte()
    {
        QFETCH(QByteArray, package);
        db_->insert("Ledger", "2017-03-08 10:15:30.123456", std::nullopt, package);
        Catalogue c(db_->settings());
        // history leaves its single row current, and that row's key and timestamp choose the row
        // to download.
        c.history("Ledger");
        c.download(c.aplicatie.asString(), c.dataVer.asTimestamp());

        QCOMPARE(c.downloadQuery.recordCount(), 1);
        QVERIFY(!c.package.isNull());
        const auto bytes = c.package.asBytes();
        // Raw bytes: a package read as hex text would be 2N + 2 long.
        QCOMPARE(qsizetype(bytes.size()), package.size());
        QVERIFY(bytesOf(bytes) == package);
        // The download result also carries the key as text, read here through a field made on the
        // spot.
        QCOMPARE(PgField(c.downloadQuery, QStringLiteral("aplicatie")).asString(), QStringLiteral("Ledger"));
    }

    void notesAsStored_data()
    {
        QTest::addColumn<QString>("stored"); // "<null>" for NULL
        QTest::addColumn<QString>("read");

        // "<null>" inserts NULL notes; NULL reads as an empty string, but isNull still tells it
        // apart from empty text. Line ends come back unchanged.
        QTest::newRow("null") << "<null>" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("CR LF") << "Linia 1\r\nLinia 2\r\n" << "Linia 1\r\nLinia 2\r\n";
        QTest::newRow("LF") << "Linia 1\nLinia 2" << "Linia 1\nLinia 2";
        QTest::newRow("CR") << "Linia 1\rLinia 2" << "Linia 1\rLinia 2";
        QTest::newRow("diacritics") << QString::fromUtf8("Corecție la vânzări, ĂÎÂȘȚ") << QString::fromUtf8("Corecție la vânzări, ĂÎÂȘȚ");
    }

    void notesAsStored()
    {
        QFETCH(QString, stored);
        QFETCH(QString, read);
        const bool null = stored == "<null>";
        // std::optional(stored) deduces std::optional<QString>, matching std::nullopt in the other
        // branch.
        db_->insert("Ledger", "2017-03-08 10:15:30.123456", null ? std::nullopt : std::optional(stored), "x");
        Catalogue c(db_->settings());
        c.history("Ledger");
        c.notes(c.aplicatie.asString(), c.dataVer.asTimestamp());
        QCOMPARE(c.notesQuery.recordCount(), 1);
        QCOMPARE(c.modificari.isNull(), null);
        QCOMPARE(c.modificari.asString(), read);
    }

    // The version is deleted after its timestamp was read: download still opens, with zero rows,
    // and both fields then read empty rather than throwing.
    void versionGoneReadsEmpty()
    {
        db_->insert("Ledger", "2017-03-08 10:15:30.123456", "n", "bytes");
        Catalogue c(db_->settings());
        c.latest();
        const Timestamp time = c.dataVer.asTimestamp();
        db_->exec("delete from ver");

        c.download("Ledger", time);
        QVERIFY(c.downloadQuery.active());
        QCOMPARE(c.downloadQuery.recordCount(), 0);
        QVERIFY(c.package.asBytes().empty());
        c.notes("Ledger", time);
        QCOMPARE(c.modificari.asString(), QString());
    }

    void walkingTheListing()
    {
        insertThreeKeys(*db_);
        Catalogue c(db_->settings());
        int changes = 0;
        // Counts every change notification the listing sends as it opens and moves.
        c.listing.setChangeListener([&] { ++changes; });

        c.listing.setSql(kLatestVersionsSql);
        c.listing.open();
        QVERIFY(changes > 0);
        QCOMPARE(c.listing.recNo(), 0);
        QVERIFY(!c.listing.eof());

        c.listing.next();
        c.listing.next();
        QCOMPARE(c.aplicatie.asString(), QStringLiteral("Payroll"));
        QVERIFY(!c.listing.eof());
        changes = 0;
        c.listing.next(); // past the last row: eof, still on the last row
        QVERIFY(c.listing.eof());
        QCOMPARE(c.listing.recNo(), 2);
        QCOMPARE(c.aplicatie.asString(), QStringLiteral("Payroll"));

        // Moving to a row in range clears eof again.
        c.listing.setRecNo(1);
        QCOMPARE(c.aplicatie.asString(), QStringLiteral("Ledger"));
        QVERIFY(!c.listing.eof());
        c.listing.setRecNo(7); // out of range: stays
        QCOMPARE(c.listing.recNo(), 1);
        QVERIFY(changes >= 2);

        c.listing.first();
        QCOMPARE(c.aplicatie.asString(), QStringLiteral("Assets"));
        c.listing.open(); // already open: nothing happens
        QCOMPARE(c.listing.recNo(), 0);

        // close empties the query: it is no longer active, has no rows, is at eof, and its fields
        // read empty.
        c.listing.close();
        QVERIFY(!c.listing.active());
        QCOMPARE(c.listing.recordCount(), 0);
        QVERIFY(c.listing.eof());
        QCOMPARE(c.aplicatie.asString(), QString());
    }

    // A caller's mistake, not a catalogue failure: std::invalid_argument,
    // with the text the error report shows.
    void unknownFieldOrParameterIsAnError()
    {
        insertThreeKeys(*db_);
        Catalogue c(db_->settings());
        c.latest();
        // Runs the call and returns the std::invalid_argument text, or a marker that makes
        // QCOMPARE show that no such exception was thrown.
        const auto mistake = [](const std::function<void()>& call) {
            try {
                call();
            } catch (const std::invalid_argument& e) {
                return QString::fromUtf8(e.what());
            }
            return QStringLiteral("<no std::invalid_argument>");
        };
        // The listing runs the latest text here, whose result has no modificari column.
        QCOMPARE(mistake([&] { PgField(c.listing, "modificari").asString(); }),
                 QStringLiteral("Campul modificari nu exista in interogare."));
        QCOMPARE(mistake([&] { c.listing.setParam("p_aplicatie", QString("Ledger")); }),
                 QStringLiteral("Parametrul p_aplicatie nu exista in interogare."));
        // refreshRecord checks the field names it is given as well.
        QCOMPARE(mistake([&] { c.listing.refreshRecord({"nonesuch"}); }),
                 QStringLiteral("Campul nonesuch nu exista in interogare."));
        // After switching to the history text p_aplicatie exists, yet the upper-case name is
        // refused, so parameter names are matched case-sensitively.
        c.listing.setSql(kHistorySql);
        QCOMPARE(mistake([&] { c.listing.setParam("P_APLICATIE", QString("Ledger")); }),
                 QStringLiteral("Parametrul P_APLICATIE nu exista in interogare."));
    }

    // refreshRecord runs the query again and returns to the row whose named fields equal the
    // current row's; if no row matches, it goes to row 0.
    void refreshRecordReturnsToTheSameRow()
    {
        insertThreeKeys(*db_);
        Catalogue c(db_->settings());
        const QStringList version{QStringLiteral("aplicatie"), QStringLiteral("data_ver")};

        // History: a newer version arrives above the current row.
        c.history("Ledger");
        // Row 1 of Ledger's history is 2016-09-30. The 2019-07-01 insert comes first in the new
        // result, so the same version moves to row 2 and the count goes from 3 to 4.
        c.listing.setRecNo(1);
        const Timestamp current = c.dataVer.asTimestamp();
        db_->insert("Ledger", "2019-07-01 07:30:00.75", "L4", "ledger 4");
        c.listing.refreshRecord(version);
        QCOMPARE(c.listing.recordCount(), 4);
        QCOMPARE(c.listing.recNo(), 2);
        QCOMPARE(c.dataVer.asTimestamp(), current);

        // The current version was removed: back to the first row.
        db_->exec("delete from ver where data_ver = $1", {current.serverText});
        // The row was deleted by binding its server text as $1. With it gone, refresh falls back
        // to row 0 of the three rows left.
        c.listing.refreshRecord(version);
        QCOMPARE(c.listing.recordCount(), 3);
        QCOMPARE(c.listing.recNo(), 0);

        // Latest versions by key: the row follows its key to the new timestamp.
        c.latest();
        // Row 2 is Payroll. Refreshed on the key alone, it stays on Payroll but now shows the new
        // newest timestamp, whose server text drops the trailing zero.
        c.listing.setRecNo(2);
        db_->insert("Payroll", "2020-02-02 20:20:20.202020", "P3", "payroll 3");
        c.listing.refreshRecord({QStringLiteral("aplicatie")});
        QCOMPARE(c.listing.recNo(), 2);
        QCOMPARE(c.dataVer.asTimestamp().serverText, std::string("2020-02-02 20:20:20.20202"));

        // Everything gone: no row, no error.
        db_->exec("delete from ver");
        c.listing.refreshRecord(version);
        QCOMPARE(c.listing.recordCount(), 0);
        QVERIFY(c.listing.eof());
        // Empty or closed: nothing to refresh.
        c.listing.refreshRecord(version);
        c.listing.close();
        c.listing.refreshRecord(version);
        QVERIFY(!c.listing.active());
    }

    // Names are listed in order of first use, each once.
    void parameterNames_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("initial") << kInitialListingSql << QStringList({"p_aplicatie"});
        QTest::newRow("latest") << kLatestVersionsSql << QStringList();
        QTest::newRow("history") << kHistorySql << QStringList({"p_aplicatie"});
        QTest::newRow("download") << kDownloadSql << QStringList({"aplicatie", "data_ver"});
        QTest::newRow("notes") << kNotesSql << QStringList({"p_aplicatie", "p_data_ver"});
        // Text in single quotes, double-quoted names, an E string with an escaped quote, :: casts
        // and both comment styles hold no parameters, and :f used twice is listed once.
        QTest::newRow("casts, quotes, comments, repeats")
            << "select ':a', \":b\", E'\\':c', x::text /* :d */ from t -- :e\nwhere y = :f or z = :f"
            << QStringList({"f"});
    }

    void parameterNames()
    {
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        // The connection is never configured or opened, so the parameter names come from the text
        // alone.
        PgConnection connection;
        PgQuery q(connection);
        q.setSql(sql);
        QCOMPARE(q.paramNames(), names);
    }

    void parametersAreBoundNeverSpliced()
    {
        insertThreeKeys(*db_);
        Catalogue c(db_->settings());
        PgQuery q(c.connection);
        // ':k' in quotes is plain text, each bare :k is bound to the same value, and a Timestamp
        // parameter cast to text gives back its server text.
        q.setSql("select ':k' as quoted, :k::text as bound, :k = :k as same, cast(:t as text) as t");
        q.setParam("k", QStringLiteral("x'; drop table ver; --"));
        q.setParam("t", Timestamp::fromServerText("2017-03-08 10:15:30.123456"));
        q.open();
        QCOMPARE(PgField(q, "quoted").asString(), QStringLiteral(":k"));
        QCOMPARE(PgField(q, "bound").asString(), QStringLiteral("x'; drop table ver; --"));
        QCOMPARE(PgField(q, "same").asString(), QStringLiteral("t"));
        QCOMPARE(PgField(q, "t").asString(), QStringLiteral("2017-03-08 10:15:30.123456"));

        // A new text keeps the value of a parameter it names again; unset ones bind NULL.
        q.setSql("select :k::text as bound, :other::text is null as unset");
        // setSql closes a query that was open.
        QVERIFY(!q.active());
        q.open();
        QCOMPARE(PgField(q, "bound").asString(), QStringLiteral("x'; drop table ver; --"));
        QCOMPARE(PgField(q, "unset").asString(), QStringLiteral("t"));
        // The bound text was never run as SQL, so all three keys remain.
        QCOMPARE(c.latest().size(), 3);
    }

    // A server error surfaces as QueryError with the server's message, trailing newline removed,
    // and SQLSTATE 42703. The query is left closed while the connection stays usable.
    void serverErrorCarriesTheServerText()
    {
        Catalogue c(db_->settings());
        PgQuery q(c.connection);
        q.setSql("select nonesuch from ver");
        try {
            q.open();
            QFAIL("no error");
        } catch (const QueryError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.startsWith(QStringLiteral("ERROR:  column \"nonesuch\" does not exist")), e.what());
            QVERIFY2(!text.endsWith(u'\n'), e.what());
            QCOMPARE(e.sqlState(), std::string("42703")); // undefined_column
        }
        QVERIFY(!q.active());
        QVERIFY(c.connection.connected()); // a failed statement keeps the connection
        QCOMPARE(c.latest(), QStringList());
    }
};

// init builds no database here; each case makes its own or points at a server that refuses.
class ConnectionTest : public QObject {
    Q_OBJECT

    static void expectConnectError(const CatalogueSettings& settings, const QString& expected)
    {
        // Each refused connect must throw ConnectionError within 20 seconds and leave the
        // connection closed. The message must hold the expected text, have no trailing newline,
        // and not contain the password; that last check runs only for passwords longer than three
        // characters.
        PgConnection connection;
        connection.setSettings(settings);
        QElapsedTimer clock;
        clock.start();
        try {
            connection.connect();
            QFAIL("connected");
        } catch (const ConnectionError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(text.contains(expected), qPrintable(text));
            QVERIFY2(!text.endsWith(u'\n'), qPrintable(text));
            if (settings.password && settings.password->size() > 3)
                QVERIFY2(!text.contains(*settings.password), qPrintable(text));
        }
        QVERIFY(!connection.connected());
        QVERIFY(clock.elapsed() < 20'000);
    }

private slots:
    void init() { QUORW_REQUIRE_PG(); }

    void nobodyListening()
    {
        CatalogueSettings s = PgTestDatabase::serverSettings();
        s.server = QStringLiteral("127.0.0.1");
        s.port = 1; // tcpmux: nobody serves it
        s.password = QStringLiteral("Secret-Parola-77");
        expectConnectError(s, QStringLiteral("Connection refused"));
    }

    void unknownHost()
    {
        CatalogueSettings s = PgTestDatabase::serverSettings();
        // Names under the .invalid top-level domain never resolve, so the lookup fails and the
        // message must name the host.
        s.server = QStringLiteral("catalog.invalid");
        s.password = QStringLiteral("Secret-Parola-77");
        expectConnectError(s, QStringLiteral("catalog.invalid"));
    }

    void refusedPassword()
    {
        PgTestDatabase db;
        // The role name reuses the database name from its third underscore-separated field on, so
        // roles of different test databases differ. The role gets the right password and the
        // settings get the wrong one.
        db.createRole(QStringLiteral("quorw_reader_%1").arg(db.name().section(u'_', 2)), QStringLiteral("right-one"));
        CatalogueSettings s = db.settings();
        s.username = QStringLiteral("quorw_reader_%1").arg(db.name().section(u'_', 2));
        s.password = QStringLiteral("Wrong-Secret-Tarvik");
        expectConnectError(s, QStringLiteral("password authentication failed for user \"%1\"").arg(s.username));

        // The same role with its password reads the catalogue.
        s.password = QStringLiteral("right-one");
        Catalogue c(s);
        QCOMPARE(c.latest(), QStringList());
    }

    void unknownDatabase()
    {
        CatalogueSettings s = PgTestDatabase::serverSettings();
        s.database = QStringLiteral("quor_gen_nonesuch");
        expectConnectError(s, QStringLiteral("database \"quor_gen_nonesuch\" does not exist"));
    }

    void passwordNeverInTheMessage()
    {
        // Even a message that quotes it (here: a database named like it) is scrubbed.
        PgTestDatabase db;
        // Naming the database after the password makes the server's "does not exist" message quote
        // it; the connection must replace it with *** before throwing.
        const QString role = QStringLiteral("quorw_scrub_%1").arg(db.name().section(u'_', 2));
        const QString password = QStringLiteral("Parola-Secreta-%1").arg(db.name().section(u'_', 2));
        db.createRole(role, password);
        CatalogueSettings s = db.settings();
        s.username = role;
        s.password = password;
        s.database = password;
        PgConnection connection;
        connection.setSettings(s);
        try {
            connection.connect();
            QFAIL("connected");
        } catch (const ConnectionError& e) {
            const QString text = QString::fromUtf8(e.what());
            QVERIFY2(!text.contains(password), qPrintable(text));
            QVERIFY2(text.contains(QStringLiteral("database \"***\" does not exist")), qPrintable(text));
        }
    }

    // Backends are terminated under a live connection. The next read must fail with
    // ConnectionError within 10 seconds and leave connection and listing closed, and the read
    // after that must connect again and work.
    void connectionKilledByTheServer()
    {
        PgTestDatabase db;
        db.insert("Ledger", "2017-03-08 10:15:30.123456", "n", "bytes");
        Catalogue c(db.settings());
        c.connection.connect();
        QCOMPARE(c.latest().size(), 1);

        QVERIFY(db.terminateBackends() >= 1);
        QElapsedTimer clock;
        clock.start();
        try {
            c.history("Ledger");
            QFAIL("the killed connection answered");
        } catch (const ConnectionError& e) {
            // The drop may be worded either way in the message; both wordings are accepted.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("terminat"))
                         || QString::fromUtf8(e.what()).contains(QStringLiteral("closed the connection")),
                     e.what());
        }
        QVERIFY(clock.elapsed() < 10'000);
        QVERIFY(!c.connection.connected());
        QVERIFY(!c.listing.active());

        // The next open connects again, as opening on a closed connection does.
        QCOMPARE(c.history("Ledger").size(), 1);
        QVERIFY(c.connection.connected());
        c.listing.first();
        c.download("Ledger", c.dataVer.asTimestamp());
        QCOMPARE(bytesOf(c.package.asBytes()), QByteArray("bytes"));
    }

    // With reconnect on, each of four reads succeeds after the drop. With reconnect off, or while
    // a transaction was open on the dropped connection, the read fails.
    void droppedIdleConnection_data()
    {
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("reconnect");     // setReconnectDroppedReads
        QTest::addColumn<bool>("inTransaction");
        QTest::addColumn<bool>("answered");

        for (const char* read : {"latest", "history", "notes", "refresh"})
            QTest::addRow("%s, connected again", read) << read << true << false << true;
        QTest::newRow("not asked for") << "history" << false << false << false;
        QTest::newRow("inside a transaction") << "history" << true << true << false;
    }

    void droppedIdleConnection()
    {
        QFETCH(QString, read);
        QFETCH(bool, reconnect);
        QFETCH(bool, inTransaction);
        QFETCH(bool, answered);
        PgTestDatabase db;
        db.insert("Ledger", "2017-03-08 10:15:30.123456", "note", "bytes");
        Catalogue c(db.settings());
        c.connection.setReconnectDroppedReads(reconnect);
        c.history("Ledger");
        const Timestamp time = c.dataVer.asTimestamp();
        // Each backend has its own process id, so a changed id proves the read ran on a new
        // connection.
        const auto backendPid = [&] {
            return std::string(c.connection.exec("select pg_backend_pid()", {}, ResultFormat::Text).text(0, 0));
        };
        const std::string firstPid = backendPid();
        if (inTransaction)
            c.connection.exec("begin", {}, ResultFormat::Text);
        // Arrives meanwhile: the repeated read must show it.
        db.insert("Ledger", "2018-01-01 00:00:00", "newer", "newer bytes");
        // Ends the backend of the now idle connection, after the newer row is already stored.
        QVERIFY(db.terminateBackends() >= 1);

        try {
            if (read == "latest")
                QCOMPARE(c.latest(), QStringList({"Ledger|2018-01-01 00:00:00"}));
            else if (read == "history")
                QCOMPARE(c.history("Ledger").size(), 2);
            else if (read == "notes") {
                c.notes("Ledger", time);
                QCOMPARE(c.modificari.asString(), QStringLiteral("note"));
            } else {
                // The refresh keeps the row it was on while the count rises to 2 with the newer
                // row.
                c.listing.refreshRecord({QStringLiteral("aplicatie"), QStringLiteral("data_ver")});
                QCOMPARE(c.listing.recordCount(), 2);
                QCOMPARE(c.dataVer.asTimestamp(), time);
            }
            // Reached only when the read answered, so this fails for the data rows that expect an
            // error.
            QVERIFY(answered);
            QVERIFY(c.connection.connected());
            QVERIFY(backendPid() != firstPid);
        } catch (const ConnectionError& e) {
            // An error is allowed only where no answer is expected, and the connection must then
            // be left closed.
            QVERIFY2(!answered, e.what());
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("terminat"))
                         || QString::fromUtf8(e.what()).contains(QStringLiteral("closed the connection")),
                     e.what());
            QVERIFY(!c.connection.connected());
        }
    }

    // Reconnect is tried once. With the server refusing connections, the error reported is the
    // reconnect's reason, not the drop's, and once connections are accepted again the next read
    // works.
    void catalogueThatStaysDownIsReportedAfterOneRetry()
    {
        PgTestDatabase db;
        db.insert("Ledger", "2017-03-08 10:15:30.123456", "note", "bytes");
        Catalogue c(db.settings());
        c.connection.setReconnectDroppedReads(true);
        QCOMPARE(c.latest().size(), 1);
        db.acceptConnections(false);
        QVERIFY(db.terminateBackends() >= 1);

        // The reconnect's own reason is what the user is told.
        try {
            c.history("Ledger");
            QFAIL("answered without a server");
        } catch (const ConnectionError& e) {
            QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("is not currently accepting connections")),
                     e.what());
        }
        QVERIFY(!c.connection.connected());

        db.acceptConnections(true);
        QCOMPARE(c.history("Ledger").size(), 1);
    }

    void connectIsIdempotentAndDisconnectCloses()
    {
        PgTestDatabase db;
        PgConnection connection;
        connection.setSettings(db.settings());
        QVERIFY(!connection.connected());
        connection.connect();
        // The raw libpq handle: a second connect keeps it, disconnect clears it to null, and a
        // second disconnect is harmless.
        pg_conn* first = connection.handle();
        connection.connect();
        QCOMPARE(connection.handle(), first);
        connection.disconnect();
        QVERIFY(!connection.connected());
        QVERIFY(connection.handle() == nullptr);
        connection.disconnect();
        // Opening a query on a closed connection connects first.
        PgQuery q(connection);
        q.setSql(kLatestVersionsSql);
        q.open();
        QVERIFY(connection.connected());
    }
};

// Each test object lives in its own block, so it is destroyed before the next one runs. The OR of
// the two results is nonzero if either reported failures.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        QueriesTest queries;
        status |= QTest::qExec(&queries, argc, argv);
    }
    {
        ConnectionTest connection;
        status |= QTest::qExec(&connection, argc, argv);
    }
    return status;
}

#include "tst_queries.moc"
