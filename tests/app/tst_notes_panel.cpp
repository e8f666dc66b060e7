// The notes panel on the real window and a real server: its header and line
// breaks, a version without notes or without its row, hiding it, and a
// connection lost under a press.
//
// Runs with LC_ALL=ro_RO.UTF-8: short date dd.MM.yyyy, long time HH:mm:ss.

#include "app/VersionsGrid.h"
#include "tests/app/CatalogueWindow.h"
#include "tests/support/PgTestDatabase.h"

#include <QGroupBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

using namespace quorw;
using quorw::test::CatalogueWindow;
using quorw::test::PgTestDatabase;

namespace {

// The rectangle the panel must occupy when shown; the hide test expects it unchanged after hiding
// and again on the next press.
const QRect kShownBounds(3, 64, 687, 594);

// Ledger's history, newest first, as the panel tells each version.
void insertLedgerVersions(PgTestDatabase& db)
{
    // Each version stores its notes with its own line-ending style (CR LF here, then LF, then CR
    // with a doubled CR, then NULL), and each becomes one data row of
    // showsTheNotesOfThePressedRow. This time's microseconds must not reach the header.
    db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30.123456"),
              QStringLiteral("Declaratia 394.\r\nJurnal de vanzari.\r\nNote importate."), "a");
    // Exactly midnight, so the expected header shows the date alone.
    db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-09 00:00:00"),
              QStringLiteral("Plan de conturi.\nSAF-T."), "b");
    db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-10 12:00:05"),
              QStringLiteral("Balanta.\rReevaluare.\r\rInchidere."), "c");
    // Newest, so grid row 0; NULL notes must still give the header and the label line.
    db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-11 08:00:00"), std::nullopt, "d");
}

// Builds the panel's first line for a Ledger version; when must already be formatted, e.g.
// header("09.03.2017") for the midnight version.
QString header(const QString& when) { return QStringLiteral("Fereastra Info pentru versiunea: Ledger din ") + when; }

} // namespace

class NotesPanelTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QUORW_REQUIRE_PG(); }

    // Rows follow the newest-first grid, row 0 being 11 March and row 3 being 8 March; every line
    // break in the stored notes must become exactly one newline.
    void showsTheNotesOfThePressedRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::newRow("NULL notes") << 0 << header("11.03.2017 08:00:00") + "\nModificari:\n";
        QTest::newRow("CR line ends, an empty line kept")
            << 1 << header("10.03.2017 12:00:05") + "\nModificari:\nBalanta.\nReevaluare.\n\nInchidere.";
        QTest::newRow("LF line ends, at midnight: the date alone")
            << 2 << header("09.03.2017") + "\nModificari:\nPlan de conturi.\nSAF-T.";
        QTest::newRow("CR LF line ends, fraction of a second not shown")
            << 3 << header("08.03.2017 10:15:30") + "\nModificari:\nDeclaratia 394.\nJurnal de vanzari.\nNote importate.";
    }

    // Presses the info button on one row and checks that the record cursor moves there, that the
    // panel shows that version's notes, and that nothing in the window covers the panel.
    void showsTheNotesOfThePressedRow()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        PgTestDatabase db;
        insertLedgerVersions(db);
        CatalogueWindow w(db);
        w.choose(QStringLiteral("RadioButton3"));
        QCOMPARE(w.form().PgQVer.recNo(), 0);

        w.pressInfo(row);

        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.form().PgQVer.recNo(), row);
        QPlainTextEdit* panel = w.form().cxMemo1;
        QCOMPARE(panel->toPlainText(), text);
        // Confirms each newline is a real line break: the CR row has five newlines, so six blocks.
        QCOMPARE(panel->document()->blockCount(), int(text.count(u'\n')) + 1);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->geometry(), kShownBounds);
        // Above the grid and the selector, whatever was raised before.
        for (QPoint inside : {QPoint(100, 200), QPoint(600, 300), QPoint(200, 640)}) {
            // At each probe inside kShownBounds the topmost widget must be the panel or one of its
            // children; the failure message names the widget found instead.
            QWidget* top = w.form().childAt(inside);
            QVERIFY2(top == panel || panel->isAncestorOf(top), qPrintable(top ? top->objectName() : "nothing"));
        }
        QCOMPARE(w.seams.cursorChanges.count(app::ScreenCursor::HourGlass), 1); // the selector's only
    }

    // With nothing chosen the window lists one row per key, Costing before Ledger, so row 1 is
    // Ledger's newest version, the one with NULL notes.
    void worksInTheLatestVersionsView()
    {
        PgTestDatabase db;
        insertLedgerVersions(db);
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-05-05 05:05:05"), QStringLiteral("Costuri."), "e");
        CatalogueWindow w(db);

        w.pressInfo(1);

        QCOMPARE(w.form().cxMemo1->toPlainText(), header("11.03.2017 08:00:00") + "\nModificari:\n");
        w.clickNotesPanel();
        w.pressInfo(0);
        QCOMPARE(w.form().cxMemo1->toPlainText(),
                 QStringLiteral("Fereastra Info pentru versiunea: Costing din 05.05.2016 05:05:05\nModificari:\nCosturi."));
    }

    // The grid still lists the deleted 10 March version. Pressing it must give no error and a
    // header with empty notes, so the panel does not reuse the notes read with the listing.
    void removedVersionShowsNoNotes()
    {
        PgTestDatabase db;
        insertLedgerVersions(db);
        CatalogueWindow w(db);
        w.choose(QStringLiteral("RadioButton3"));
        db.exec(QStringLiteral("delete from ver where data_ver = '2017-03-10 12:00:05'"));

        w.pressInfo(1);

        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.form().cxMemo1->toPlainText(), header("10.03.2017 12:00:05") + "\nModificari:\n");
        QVERIFY(w.form().cxMemo1->isVisible());
    }

    void clickingThePanelOrACellHidesIt_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("click in the panel") << QStringLiteral("panel");
        QTest::newRow("click on a grid cell") << QStringLiteral("cell");
        QTest::newRow("Escape, the keyboard's way") << QStringLiteral("escape");
    }

    // Whichever way hides the panel, only its visibility may change. Text, bounds, listing,
    // caption, record, grid row and choice are compared with what they were while shown.
    void clickingThePanelOrACellHidesIt()
    {
        QFETCH(QString, how);
        PgTestDatabase db;
        insertLedgerVersions(db);
        CatalogueWindow w(db);
        QRadioButton* ledger = w.selectorButton(QStringLiteral("RadioButton3"));
        w.choose(ledger);
        w.pressInfo(2);
        const QString shownText = w.form().cxMemo1->toPlainText();
        const QString caption = w.form().GroupBox2->title();
        const QStringList times = w.listedTimes();

        // A keyboard or screen-reader user lands in the notes.
        QVERIFY(w.form().cxMemo1->hasFocus());

        // The shown panel covers the grid, so the cell click reaches the grid itself.
        if (how == QLatin1String("cell"))
            w.clickCell(2, 1);
        else if (how == QLatin1String("panel"))
            w.clickNotesPanel();
        else
            QTest::keyClick(w.form().cxMemo1, Qt::Key_Escape);

        QVERIFY(!w.form().cxMemo1->isVisible());
        QCOMPARE(w.form().cxMemo1->toPlainText(), shownText);
        QCOMPARE(w.form().cxMemo1->geometry(), kShownBounds);
        QCOMPARE(w.listedTimes(), times);
        QCOMPARE(w.form().PgQVer.recNo(), 2);
        // The cell click stays in row 2, so neither the record nor the grid row may move.
        QCOMPARE(w.gridCurrentRow(), 2);
        QCOMPARE(w.form().GroupBox2->title(), caption);
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{ledger});
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{ledger});
        QCOMPARE(w.seams.errors, QStringList());
        if (how != QLatin1String("cell"))
            QVERIFY(w.form().cxGrid1->hasFocus());

        // Shown again on the next press, with the same bounds.
        w.pressInfo(3);
        QVERIFY(w.form().cxMemo1->isVisible());
        QCOMPARE(w.form().cxMemo1->geometry(), kShownBounds);
    }

    // The server refuses new sessions and the window's session is ended, so the next press fails
    // both its query and its one reconnect.
    void lostConnectionLeavesThePanelAsItWas()
    {
        PgTestDatabase db;
        insertLedgerVersions(db);
        CatalogueWindow w(db);
        w.choose(QStringLiteral("RadioButton3"));
        w.pressInfo(3);
        const QString shownText = w.form().cxMemo1->toPlainText();
        w.clickNotesPanel();
        // The catalogue stays down: the one reconnect fails too.
        db.acceptConnections(false);
        QVERIFY(db.terminateBackends() >= 1);

        w.pressInfo(2);

        // The failure gives exactly one error, leaves the panel hidden with row 3's text, and
        // restores the normal cursor.
        QCOMPARE(w.seams.errors.size(), 1);
        const QString error = w.seams.errors.front();
        QVERIFY2(error.contains(QStringLiteral("is not currently accepting connections")), qPrintable(error));
        QVERIFY(!w.form().cxMemo1->isVisible());
        QCOMPARE(w.form().cxMemo1->toPlainText(), shownText);
        QCOMPARE(w.seams.shownCursor, app::ScreenCursor::Default);

        db.acceptConnections(true);
        w.pressInfo(2);
        // With connections accepted again the same press succeeds without a new error.
        QCOMPARE(w.seams.errors.size(), 1);
        QVERIFY(w.form().cxMemo1->isVisible());
        QCOMPARE(w.form().cxMemo1->toPlainText(), header("09.03.2017") + "\nModificari:\nPlan de conturi.\nSAF-T.");
    }
};

QTEST_MAIN(NotesPanelTest)
#include "tst_notes_panel.moc"
