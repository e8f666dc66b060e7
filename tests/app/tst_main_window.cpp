// Start-up of the real window on a real catalogue: the controls a user sees,
// the first listing, the failed starts, and resizing.

#include "app/PositionProgressBar.h"
#include "app/VersionsGrid.h"
#include "catalogue/CatalogueError.h"
#include "catalogue/CatalogueQueries.h"
#include "catalogue/UpdaterSettings.h"
#include "tests/app/CatalogueWindow.h"
#include "tests/support/PgTestDatabase.h"

#include "app/RowIndicatorHeader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMovie>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using namespace quorw;

namespace {

// Returns the caption a user reads for the control kinds the table checks, and empty text for any
// other widget, such as the grid or an image.
QString shownText(const QWidget* w)
{
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        return button->text();
    if (auto* box = qobject_cast<const QGroupBox*>(w))
        return box->title();
    if (auto* label = qobject_cast<const QLabel*>(w))
        return label->text();
    if (auto* edit = qobject_cast<const QPlainTextEdit*>(w))
        return edit->toPlainText();
    if (auto* bar = qobject_cast<const QStatusBar*>(w))
        return bar->currentMessage();
    return {};
}

// A start-up that the test drives itself, with recorders in place of boxes.
struct StartUp {
    // The form gets references to seams for all three seams, so seams must exist first; members
    // are built in declaration order, which is why seams is declared before form.
    explicit StartUp(TForm1::SettingsSource settings)
        : form(app::UiSeams{seams, seams, seams}, std::move(settings))
    {
        // Showing the form is what runs its start-up, so the recorders hold the start's boxes as
        // soon as the constructor returns.
        form.show();
    }
    test::SeamRecorder seams;
    TForm1 form;
};

// Compared exactly with Memo1's text, so the embedded line breaks and the blanks before them are
// part of the expectation.
const QString kInstructions = QStringLiteral(
    "Aplicatia afiseaza implicit versiunile curente. Alegeti din grid aplicatia sau fisierul dorit si "
    "apasati download. Pentru istoria versiunilor, alegeti \n"
    "din coloana din dreapta pentru ce doriti istoria, selectati din grid si apasati download. Pentru a "
    "face download total, bifati \"Selecteaza toate\" \n"
    "si apasati download. \n"
    "Pentru informatii despre versiune apasati butonul Infoi versiune aferent fiecarei aplicatii. "
    "Pentru revenire, dati click in fereastra Info.");

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names a control by object name with its position, size, caption, visibility and
    // boldness after a successful start.
    void controlsAfterStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry"); // width or height -1: not checked
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("bold");

        auto row = [](const char* name, QRect geometry, QString text, bool visible, bool bold) {
            QTest::newRow(name) << QString::fromLatin1(name) << geometry << text << visible << bold;
        };
        row("Memo1", {3, 2, 687, 60}, kInstructions, true, false);
        row("GroupBox2", {3, 64, 480, 492}, " Ultimele versiuni de aplicatii si fisiere", true, true);
        // The grid's position is relative to its parent group box, not to the window.
        row("cxGrid1", {8, 17, 463, 464}, "", true, false);
        row("GroupBox1", {486, 64, 204, 595}, " Istoric pentru aplicatii si fisiere:  ", true, true);
        row("Image1", {45, 561, 125, 70}, "", true, false);
        // cxMemo1 and Image2 exist with their geometry but start hidden.
        row("cxMemo1", {219, 562, 70, 35}, "cxMemo1", false, true);
        row("CheckBox1", {351, 561, 123, 17}, " Selecteaza toate", true, true);
        row("Image2", {400, 585, 27, 43}, "", false, false);
        row("cxButton2", {11, 634, 188, 25}, "Afisarea Ultimelor Versiuni", true, true);
        row("cxButton1", {351, 634, 123, 25}, "Download", true, true);
        row("StatusBar1", {0, 664, 696, 20}, "", true, false);
        row("cxProgressBar1", {296, 664, 394, 20}, "", true, false);
        // The two labels have width and height -1, so only their position is compared.
        row("Label1", {12, 411, -1, -1}, "Rapoarte", true, true);
        row("Label2", {12, 498, -1, -1}, "Fisiere Aplicatie", true, true);
        // The selector buttons in top-to-bottom order; the gaps between tops, such as 387 to 429
        // and 475 to 515, separate the groups.
        const struct {
            const char* name;
            int top;
            const char* caption;
        } selector[] = {
            {"RadioButton23", 19, "Field Sales"},     {"RadioButton1", 42, "Business Insight"},
            {"RadioButton2", 65, "Customers"},        {"RadioButton3", 88, "Ledger"},
            {"RadioButton4", 111, "Treasury"},        {"RadioButton5", 134, "Suppliers"},
            {"RadioButton6", 157, "Asset Register"},  {"RadioButton7", 180, "Catalogs"},
            {"RadioButton8", 203, "Vehicle Fleet"},   {"RadioButton9", 226, "Till"},
            {"RadioButton10", 249, "Costing"},        {"RadioButton11", 272, "Data Intake"},
            {"RadioButton12", 295, "Manufacturing"},  {"RadioButton13", 318, "Payroll"},
            {"RadioButton22", 341, "Maintenance"},    {"RadioButton14", 364, "Inventory"},
            {"RadioButton15", 387, "Administration"}, {"RadioButton16", 429, "Ledger Reports"},
            {"RadioButton17", 452, "Payroll Reports"}, {"RadioButton18", 475, "Payroll Filings"},
            {"RadioButton19", 515, "Shared DLLs"},    {"RadioButton20", 538, "Pg_dump"},
            {"RadioButton21", 561, "Pg_restore"},
        };
        for (const auto& button : selector) {
            // RadioButton16 is the only wider selector, 146 instead of 113.
            const int width = QByteArray(button.name) == "RadioButton16" ? 146 : 113;
            row(button.name, {16, button.top, width, 17}, QString::fromLatin1(button.caption), true, true);
        }
    }
    void controlsAfterStart()
    {
        QUORW_REQUIRE_PG();
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(bool, visible);
        QFETCH(bool, bold);

        // One catalogue row is inserted so the grid starts with content.
        test::PgTestDatabase db;
        db.insert("Ledger", "2017-03-08 10:15:30", "n", QByteArray("MZ"));
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        auto* control = form.findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        QCOMPARE(control->pos(), geometry.topLeft());
        if (geometry.width() >= 0)
            QCOMPARE(control->size(), geometry.size());
        QCOMPARE(shownText(control), text);
        // isVisibleTo(&form) judges the control's own hidden state relative to the form.
        QCOMPARE(control->isVisibleTo(&form), visible);
        QCOMPARE(QFontInfo(control->font()).bold(), bold);
        QCOMPARE(control->font().pixelSize(), 11);
        // Every control needs either visible text or an accessible name, so a screen reader has
        // something to say for it.
        QVERIFY2(!control->accessibleName().isEmpty() || !text.trimmed().isEmpty(),
                 "a control without text needs an accessible name");
    }

    void windowAfterStart()
    {
        QUORW_REQUIRE_PG();
        test::PgTestDatabase db;
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        QCOMPARE(form.objectName(), QStringLiteral("Form1"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Update QUORw v.1.4 (08.03.2017)"));
        QCOMPARE(form.size(), QSize(696, 684));
        QVERIFY(!form.startFailed());
        QCOMPARE(form.startExitCode(), 0);
        QVERIFY(window.seams.messages.isEmpty());
        QVERIFY(window.seams.errors.isEmpty());
        QVERIFY(window.checkedButtons().isEmpty());
        QVERIFY(!form.CheckBox1->isChecked());
        QCOMPARE(form.cxProgressBar1->minimum(), 0);
        QCOMPARE(form.cxProgressBar1->maximum(), 100);
        // position() is compared as a double, starting at zero within the 0 to 100 range.
        QCOMPARE(form.cxProgressBar1->position(), 0.0);
        QCOMPARE(form.Memo1->palette().color(QPalette::Base), QColor(0xFF, 0xFE, 0xD9));
        QVERIFY(form.Memo1->isReadOnly());
        QVERIFY(form.cxMemo1->isReadOnly());

        // The logo moves from the start, and is the 32-frame loop it should be.
        QCOMPARE(form.image1Animation->state(), QMovie::Running);
        QCOMPARE(form.image1Animation->frameCount(), 32);
        QCOMPARE(form.Image1->size(), QSize(125, 70));
        QVERIFY(!form.Image2->pixmap().isNull());
        // The hourglass picture must fit inside Image2's 27 by 43 box.
        QVERIFY(form.Image2->pixmap().width() <= 27 && form.Image2->pixmap().height() <= 43);

        const QHeaderView* header = form.cxGrid1->horizontalHeader();
        const QStringList captions{"Aplicatie", "Data Versiunii", "info_ver"};
        const int widths[] = {139, 177, 108};
        for (int column = 0; column < 3; ++column) {
            QCOMPARE(form.cxGrid1->model()->headerData(column, Qt::Horizontal).toString(), captions[column]);
            QCOMPARE(header->sectionSize(column), widths[column]);
        }
        // The grid's own font, rows regular and header bold, at 11 px.
        const QFont content = form.cxGrid1->font();
        const QFont headerFont = header->font();
        // The resolved family depends on the fonts installed, so any one of these fallbacks is
        // accepted, provided the header uses the same one.
        const QStringList gridFamilies{"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "DejaVu Sans"};
        QVERIFY2(gridFamilies.contains(QFontInfo(content).family()), qPrintable(QFontInfo(content).family()));
        QCOMPARE(QFontInfo(headerFont).family(), QFontInfo(content).family());
        QCOMPARE(content.pixelSize(), 11);
        QCOMPARE(headerFont.pixelSize(), 11);
        QVERIFY(!QFontInfo(content).bold());
        QVERIFY(QFontInfo(headerFont).bold());
        // The grid is read-only, unsorted and selects whole rows.
        QVERIFY(!form.cxGrid1->isSortingEnabled());
        QCOMPARE(form.cxGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(form.cxGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
    }

    // Each button's face in the colour of its state, the caption in its own
    // colour over a white halo, so it reads on a face of the same colour.
    void buttonColours_data()
    {
        // Each row names a button, the state it is put into and the face colour expected in that
        // state.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QColor>("face");
        const QColor red(0xFF, 0x00, 0x00), navy(0x00, 0x00, 0x80), maroon(0x80, 0x00, 0x00);
        QTest::newRow("Download") << "cxButton1" << "normal" << red;
        QTest::newRow("Download, under the mouse") << "cxButton1" << "hot" << red;
        QTest::newRow("Download, held down") << "cxButton1" << "pressed" << navy;
        QTest::newRow("latest versions") << "cxButton2" << "normal" << navy;
        QTest::newRow("latest versions, under the mouse") << "cxButton2" << "hot" << maroon;
        QTest::newRow("latest versions, held down") << "cxButton2" << "pressed" << navy;
    }
    void buttonColours()
    {
        QUORW_REQUIRE_PG();
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(QColor, face);
        test::PgTestDatabase db;
        test::CatalogueWindow window(db);
        TForm1& form = window.form();
        auto* button = form.findChild<QPushButton*>(name);
        QVERIFY(button);
        // A hot state needs the button to register the mouse, which can arrive after the move,
        // hence the retrying wait.
        if (state == QLatin1String("hot")) {
            QTest::mouseMove(button, QPoint(5, 5));
            QTRY_VERIFY(button->underMouse());
        } else if (state == QLatin1String("pressed")) {
            // setDown draws the pressed face without a click, so the button's action does not run.
            button->setDown(true);
        }

        const QImage image = button->grab().toImage();
        // A pixel 3 from the left and 4 from the bottom lies on the face, clear of the caption.
        QCOMPARE(QColor(image.pixel(3, image.height() - 4)), face);
        int caption = 0;
        int halo = 0;
        for (int y = 0; y < image.height(); ++y) {
            // Ten pixels are skipped at each side so the border and face corners do not count as
            // caption or halo.
            for (int x = 10; x < image.width() - 10; ++x) {
                const QColor pixel(image.pixel(x, y));
                // Navy pixels are the caption; very light pixels, lightness above 230, are the
                // white halo around it.
                caption += pixel == QColor(0x00, 0x00, 0x80);
                halo += pixel.lightness() > 230;
            }
        }
        // On a navy face the halo alone outlines the navy letters.
        if (face != QColor(0x00, 0x00, 0x80))
            QVERIFY2(caption > 20, "the caption is not navy");
        QVERIFY2(halo > 20, "the caption has no halo");
    }

    void tabOrder()
    {
        QUORW_REQUIRE_PG();
        test::PgTestDatabase db;
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        const QStringList expected{
            "RadioButton1",  "RadioButton2",  "RadioButton3",  "RadioButton4",  "RadioButton5",
            "RadioButton6",  "RadioButton7",  "RadioButton8",  "RadioButton9",  "RadioButton10",
            "RadioButton11", "RadioButton12", "RadioButton13", "RadioButton14", "RadioButton15",
            "RadioButton21", "RadioButton20", "RadioButton19", "RadioButton16", "RadioButton17",
            "RadioButton18", "RadioButton22", "RadioButton23", "cxGrid1",       "cxButton1",
            "cxButton2",     "cxProgressBar1", "Memo1",        "CheckBox1",     "cxMemo1"};
        QStringList chain;
        QWidget* w = form.RadioButton1;
        // Walks the whole focus chain from RadioButton1 until it comes back round, keeping only
        // the listed names, so Qt's internal widgets do not disturb the comparison.
        do {
            if (expected.contains(w->objectName()))
                chain << w->objectName();
            w = w->nextInFocusChain();
        } while (w != form.RadioButton1);
        QCOMPARE(chain, expected);

        // No selector button is chosen, so Tab passes the selector by.
        QCOMPARE(QApplication::focusWidget(), form.cxGrid1);
        QStringList tabbed;
        // Six presses of Tab from the grid: the expected sequence skips cxProgressBar1 and cxMemo1
        // although both are in the chain, passes the radio buttons, and after CheckBox1 wraps back
        // to the grid.
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            tabbed << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(tabbed, (QStringList{"cxButton1", "cxButton2", "Memo1", "CheckBox1", "cxGrid1", "cxButton1"}));
        // Tabbing must not check any selector button as a side effect.
        QVERIFY(window.checkedButtons().isEmpty());
    }

    void firstListingIsTheLatestVersions()
    {
        QUORW_REQUIRE_PG();
        test::PgTestDatabase db;
        // Six rows over three keys, inserted out of order, so the listing must group by key and
        // pick each key's newest time.
        db.insert("Payroll", "2018-01-03 09:30:00", "p1", QByteArray("P1"));
        db.insert("Ledger", "2017-03-08 10:15:30.123", "l1", QByteArray("L1"));
        db.insert("Ledger", "2019-07-01 07:30:00", "l3", QByteArray("L3"));
        db.insert("Assets", "2018-01-15 14:20:00", "a1", QByteArray("A1"));
        db.insert("Ledger", "2018-05-05 05:05:05", "l2", QByteArray("L2"));
        db.insert("Payroll", "2017-02-01 00:00:00", "p0", QByteArray("P0"));
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        QCOMPARE(form.PgQVer.sql(), catalogue::kLatestVersionsSql);
        // One row per key in alphabetical order: Ledger's newest of its three rows is 2019-07-01,
        // Payroll's 2018-01-03, Assets' only row 2018-01-15.
        QCOMPARE(window.listedKeys(), (QStringList{"Assets", "Ledger", "Payroll"}));
        QCOMPARE(window.gridColumn(0), (QStringList{"Assets", "Ledger", "Payroll"}));
        const QStringList times = window.listedTimes();
        QCOMPARE(times.size(), 3);
        // startsWith leaves room for whatever follows the seconds in the listed text.
        QVERIFY(times[0].startsWith("2018-01-15 14:20:00"));
        QVERIFY(times[1].startsWith("2019-07-01 07:30:00"));
        QVERIFY(times[2].startsWith("2018-01-03 09:30:00"));
        for (int row = 0; row < 3; ++row)
            QCOMPARE(form.cxGrid1->model()->index(row, 2).data(Qt::AccessibleTextRole).toString(),
                     QStringLiteral("Info versiune"));

        QCOMPARE(window.gridCurrentRow(), 0);
        QCOMPARE(form.PgQVer.recNo(), 0);
        QCOMPARE(QApplication::focusWidget(), form.cxGrid1);
        QVERIFY(window.checkedButtons().isEmpty());
        QVERIFY(window.seams.errors.isEmpty());

        // The grid's current row and the listing's move together, both ways.
        window.clickCell(2, 0);
        QCOMPARE(form.PgQVer.recNo(), 2);
        QCOMPARE(form.PgQVeraplicatie.asString(), QStringLiteral("Payroll"));
        // The other way round: moving the record moves the grid's current row and the row
        // indicator's mark.
        form.PgQVer.setRecNo(1);
        QCOMPARE(window.gridCurrentRow(), 1);
        QCOMPARE(form.cxGrid1->rowIndicator()->markedRow(), 1);
    }

    void emptyCatalogueGivesAnEmptyGrid()
    {
        QUORW_REQUIRE_PG();
        test::PgTestDatabase db;
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        QVERIFY(!form.startFailed());
        // An empty catalogue still leaves the query open with zero rows, and raises no box.
        QVERIFY(form.PgQVer.active());
        QCOMPARE(form.cxGrid1->model()->rowCount(), 0);
        QCOMPARE(form.GroupBox2->title(), QStringLiteral(" Ultimele versiuni de aplicatii si fisiere"));
        QVERIFY(window.seams.messages.isEmpty());
        QVERIFY(window.seams.errors.isEmpty());
    }

    void failedStartShowsOneBoxAndEnds_data()
    {
        // Empty ini data means the settings point at a local port expected to be closed; otherwise
        // the data is written to a settings file.
        QTest::addColumn<QByteArray>("ini");     // none: the catalogue is unreachable
        QTest::addColumn<QStringList>("named"); // what the box names
        QTest::newRow("catalogue unreachable") << QByteArray() << QStringList();
        QTest::newRow("bad setting") << QByteArray("[Catalogue]\nServer=127.0.0.1\nPort=cinci\n")
                                     << QStringList{"Port"};
        // The second key entry is not valid base64, so the box must name both the setting and that
        // entry.
        QTest::newRow("malformed public key")
            << QByteArray("[Catalogue]\nServer=127.0.0.1\nPort=1\n[Integrity]\n"
                          "PublicKeys=vendor-a:5Eo32kbyFP2CNPBVrNsxFtlh+LctjogTxbJm5+xoTAM= vendor-b:nu*e*base64\n")
            << QStringList{"PublicKeys", "vendor-b"};
    }
    void failedStartShowsOneBoxAndEnds()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, named);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TForm1::SettingsSource settings;
        QString expected;
        if (ini.isEmpty()) {
            catalogue::CatalogueSettings closed;
            closed.server = QStringLiteral("127.0.0.1");
            closed.port = 1;
            settings = [closed] { return closed; };
            catalogue::PgConnection probe;
            probe.setSettings(closed);
            try {
                probe.connect();
                // If something accepts the connection, the unreachable case cannot be tested here.
                QSKIP("something listens on the closed port");
            } catch (const catalogue::CatalogueError& error) {
                // The expected text is the error's what() text with surrounding blanks trimmed.
                expected = QString::fromUtf8(error.what()).trimmed();
            }
        } else {
            const QString path = dir.filePath("UpdateQUORw.ini");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(ini);
            file.close();
            // The window reads the settings file itself when it starts, so a bad file fails inside
            // the start-up.
            settings = [path] { return catalogue::UpdaterSettings::fromIniFile(path); };
        }

        // Constructing StartUp shows the form and so runs the failing start.
        StartUp start(settings);
        TForm1& form = start.form;

        // Exactly one message box and no error box; for the unreachable catalogue its text must
        // match the probe's error exactly.
        QCOMPARE(start.seams.messages.size(), 1);
        if (ini.isEmpty())
            QCOMPARE(start.seams.messages.front(), expected);
        for (const QString& name : std::as_const(named))
            QVERIFY2(start.seams.messages.front().contains(name), qPrintable(start.seams.messages.front()));
        QVERIFY(start.seams.errors.isEmpty());
        QVERIFY(form.startFailed());
        // A failed start leaves a non-zero exit code, no connection, no open query, an empty grid
        // and the default cursor.
        QVERIFY(form.startExitCode() != 0);
        QVERIFY(!form.PgConnQuor_Gen.connected());
        QVERIFY(!form.PgQVer.active());
        QCOMPARE(form.cxGrid1->model()->rowCount(), 0);
        QCOMPARE(start.seams.shownCursor, app::ScreenCursor::Default);

        // A second show is no second start.
        form.hide();
        // Hiding and showing again must not repeat the start, so no second box appears.
        form.show();
        QCOMPARE(start.seams.messages.size(), 1);
    }

    void resizingMovesOnlyTheBottomBars()
    {
        QUORW_REQUIRE_PG();
        test::PgTestDatabase db;
        db.insert("Ledger", "2017-03-08 10:15:30", "n", QByteArray("MZ"));
        test::CatalogueWindow window(db);
        TForm1& form = window.form();

        // Records every named control's geometry, leaving out Qt's own internal widgets whose
        // names start with qt_.
        QHash<QString, QRect> before;
        const auto controls = form.findChildren<QWidget*>();
        for (QWidget* w : controls)
            if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_"))
                before.insert(w->objectName(), w->geometry());
        const QPoint gridOnWindow = form.cxGrid1->mapTo(&form, QPoint(0, 0));

        // Grows the window, then changes its proportions, then returns it to the start size,
        // checking the layout at each.
        for (const QSize size : {QSize(900, 800), QSize(1000, 700), QSize(696, 684)}) {
            form.resize(size);
            // The resize may take effect later, so the size is awaited before anything is
            // measured.
            QTRY_COMPARE(form.size(), size);
            // The status bar stays on the bottom edge, 20 high and as wide as the window.
            QCOMPARE(form.StatusBar1->geometry(), QRect(0, size.height() - 20, size.width(), 20));
            // The progress bar keeps 394 wide with its right edge 6 in from the window's; at 900
            // by 800 that is x 500, y 780, and at 696 by 684 it is back at 296, 664.
            QCOMPARE(form.cxProgressBar1->geometry(), QRect(size.width() - 400, size.height() - 20, 394, 20));
            // Every other named control keeps the geometry it had before the resize.
            for (auto it = before.cbegin(); it != before.cend(); ++it) {
                if (it.key() == "StatusBar1" || it.key() == "cxProgressBar1")
                    continue;
                QWidget* w = form.findChild<QWidget*>(it.key());
                QCOMPARE(w->geometry(), it.value());
            }
            // The grid's position in window coordinates also stays put, so neither it nor any
            // parent group box moved.
            QCOMPARE(form.cxGrid1->mapTo(&form, QPoint(0, 0)), gridOnWindow);
        }
    }
};

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
