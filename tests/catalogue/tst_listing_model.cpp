/*
 * Exercises ListingModel, a read-only item model that follows a PgQuery it is built on: opening
 * the query resets the model to its rows, closing resets it to none, cursor moves only emit
 * currentRowChanged, and a record refresh rereads the rows while keeping the current record. Dates
 * are formatted in the process locale, with midnight shown as the date alone. Each test function
 * gets its own PgTestDatabase from init, destroyed again in cleanup. One case checks that a query
 * outliving its model does not touch the model's memory, and another checks the demo catalogue's
 * keys and packages.
 */
#include "catalogue/CatalogueQueries.h"
#include "catalogue/ListingModel.h"
#include "catalogue/PgQuery.h"
#include "tests/support/PgTestDatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

using namespace quorw::catalogue;
using quorw::test::PgTestDatabase;

// Runs with LC_ALL=ro_RO.UTF-8: short date dd.MM.yyyy, long time HH:mm:ss.
class ListingModelTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestDatabase> db_;

    // Reads the display text of one column, top row first, for comparing whole columns at once.
    static QStringList column(const QAbstractItemModel& model, int column)
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, column).data().toString();
        return out;
    }

private slots:
    void init()
    {
        QUORW_REQUIRE_PG();
        db_ = std::make_unique<PgTestDatabase>();
    }
    void cleanup() { db_.reset(); }

    void showsTheListingRows()
    {
        // Two Ledger versions and one Payroll version: the latest-versions listing keeps one row
        // per key, here Ledger of 2017-03-08 and Payroll of 2017-01-01.
        db_->insert("Ledger", "2017-03-08 10:15:30.123456", "n", "x");
        db_->insert("Ledger", "2016-01-18 12:00:01.1", "n", "x");
        db_->insert("Payroll", "2017-01-01 00:00:00", "n", "x");
        PgConnection connection;
        connection.setSettings(db_->settings());
        PgQuery listing(connection);
        ListingModel model(listing);
        // No query is open yet, so there are no rows, but the three columns are fixed from the
        // start.
        QCOMPARE(model.rowCount(), 0); // closed
        QCOMPARE(model.columnCount(), 3);

        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        listing.setSql(kLatestVersionsSql);
        listing.open();
        // Opening gives exactly one modelReset.
        QCOMPARE(resets.count(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(column(model, ListingModel::Aplicatie), QStringList({"Ledger", "Payroll"}));
        // Midnight shows the date alone.
        QCOMPARE(column(model, ListingModel::DataVer), QStringList({"08.03.2017 10:15:30", "01.01.2017"}));
        QCOMPARE(column(model, ListingModel::InfoVer), QStringList({"", ""}));
        QCOMPARE(model.index(0, ListingModel::Aplicatie).data(Qt::AccessibleTextRole).toString(), QStringLiteral("Ledger"));
        // The edit role may be absent; if present it must hold the same text as the display.
        QVERIFY(!model.index(0, 0).data(Qt::EditRole).isValid() || model.index(0, 0).data(Qt::EditRole).toString() == "Ledger");
        // Read-only model: no editable flag, and setData refuses changes.
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 0), "Other"));

        QStringList headers;
        for (int c = 0; c < model.columnCount(); ++c)
            headers << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // Headers are fixed text, independent of the open query.
        QCOMPARE(headers, QStringList({"Aplicatie", "Data Versiunii", "info_ver"}));

        // A change of view resets the rows.
        listing.close();
        // Closing empties the model straight away.
        QCOMPARE(model.rowCount(), 0);
        listing.setSql(kHistorySql);
        listing.setParam("p_aplicatie", QStringLiteral("Ledger"));
        listing.open();
        // The history of Ledger, newest first; the fraction of 12:00:01.1 is not shown.
        QCOMPARE(column(model, ListingModel::DataVer), QStringList({"08.03.2017 10:15:30", "18.01.2016 12:00:01"}));
        // Three resets in all: the first open, the close and the second open.
        QCOMPARE(resets.count(), 3);
    }

    void followsTheCurrentRow()
    {
        // Three versions of one key, with times one month apart.
        for (const char* t : {"2016-01-01 10:00:00.1", "2016-02-01 10:00:00.2", "2016-03-01 10:00:00.3"})
            db_->insert("Ledger", t, std::nullopt, "x");
        PgConnection connection;
        connection.setSettings(db_->settings());
        PgQuery listing(connection);
        listing.setSql(kHistorySql);
        listing.setParam("p_aplicatie", QStringLiteral("Ledger"));
        ListingModel model(listing);
        QSignalSpy moves(&model, &ListingModel::currentRowChanged);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

        listing.open();
        listing.next();
        listing.next();
        // Trace: open puts the cursor on row 0, two nexts move to 1 and 2, this third next stays
        // at end of data, and setRecNo(1) goes back, giving the four moves 0, 1, 2, 1.
        listing.next(); // eof: no move
        listing.setRecNo(1);
        QCOMPARE(moves.count(), 4);
        QCOMPARE(moves.at(0).at(0).toInt(), 0);
        QCOMPARE(moves.at(2).at(0).toInt(), 2);
        QCOMPARE(moves.at(3).at(0).toInt(), 1);
        // Cursor moves emit currentRowChanged alone, never a reset.
        QCOMPARE(resets.count(), 1); // moves alone do not reset

        // A refresh reads new rows: the model resets, the row is kept, and
        // no date text shown before stays at its old place.
        QCOMPARE(column(model, ListingModel::DataVer).first(), QStringLiteral("01.03.2016 10:00:00"));
        db_->insert("Ledger", "2016-04-01 10:00:00.4", std::nullopt, "x");
        // The new April version sorts to the top, so the February record that was current at row 1
        // is now at row 2, which is the move the model reports.
        listing.refreshRecord({"aplicatie", "data_ver"});
        QCOMPARE(resets.count(), 2);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(moves.last().at(0).toInt(), 2);
        QCOMPARE(column(model, ListingModel::DataVer),
                 QStringList({"01.04.2016 10:00:00", "01.03.2016 10:00:00", "01.02.2016 10:00:00",
                              "01.01.2016 10:00:00"}));

        listing.close();
        // Closing reports no current row as -1.
        QCOMPARE(moves.last().at(0).toInt(), -1);
        QCOMPARE(model.rowCount(), 0);
    }

    void outlivedByItsQuery()
    {
        db_->insert("Ledger", "2017-03-08 10:15:30", "n", "x");
        PgConnection connection;
        connection.setSettings(db_->settings());
        PgQuery listing(connection);
        listing.setSql(kLatestVersionsSql);
        // The gone model's memory is overwritten, so a query that still
        // told it of a change would crash here instead of passing by luck.
        alignas(ListingModel) std::byte storage[sizeof(ListingModel)];
        (new (storage) ListingModel(listing))->~ListingModel();
        std::memset(storage, 0xA5, sizeof storage);

        listing.open();
        // The query still opens and counts its single row without its destroyed model.
        QCOMPARE(listing.recordCount(), 1);
        listing.close();
    }

    void demoCatalogueListsEveryKey()
    {
        db_->loadDemoCatalogue();
        PgConnection connection;
        connection.setSettings(db_->settings());
        PgQuery listing(connection);
        ListingModel model(listing);
        listing.setSql(kLatestVersionsSql);
        listing.open();

        // The demo catalogue has 24 keys, and the listing shows one row per key.
        QCOMPARE(model.rowCount(), 24);
        const QStringList keys = column(model, ListingModel::Aplicatie);
        for (const char* key : {"Field_sales", "Insight", "Customers", "Ledger", "Treasury", "Suppliers",
                                "Assets", "Catalogs", "VehicleFleet", "Till", "Costing", "DataIntake",
                                "Manufacturing", "Payroll", "Maintenance", "Inventory", "AdminKit",
                                "rpt_quor", "rpt_pay", "pay_fil", "dll_quor", "pg_dump", "pg_restore",
                                "Raportare_Noua"})
            QVERIFY2(keys.contains(QString::fromLatin1(key)), key);

        // Every key has two to four versions (the extra key one), each with a package;
        // the self-extracting ones are shell scripts.
        const auto counts = db_->exec(
            "select aplicatie, count(*), bool_and(ver is not null), "
            "bool_and(position('#!/bin/sh' in convert_from(ver, 'UTF8')) = 1) "
            "from ver group by aplicatie", {});
        // One group per key, 24 as in the listing.
        QCOMPARE(counts.rowCount(), 24);
        for (int r = 0; r < counts.rowCount(); ++r) {
            const QString key = QString::fromUtf8(counts.text(r, 0));
            const int versions = QString::fromUtf8(counts.text(r, 1)).toInt();
            // Raportare_Noua is the one key exempt from the two-to-four version range.
            QVERIFY2(key == "Raportare_Noua" || (versions >= 2 && versions <= 4), qPrintable(key));
            QCOMPARE(counts.text(r, 2), std::string_view("t"));
            // Only these four keys' packages start with a shell interpreter line; every other
            // key's must not.
            const bool script = QStringList({"rpt_quor", "rpt_pay", "pay_fil", "dll_quor"}).contains(key);
            QCOMPARE(counts.text(r, 3), std::string_view(script ? "t" : "f"));
        }
    }
};

QTEST_GUILESS_MAIN(ListingModelTest)
#include "tst_listing_model.moc"
