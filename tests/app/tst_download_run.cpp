// The Download button on the real window, a real server and a real program
// directory: what is written, what the user is told and in which order, the
// bar, the select-all box, and the window after a run that went wrong.

#include "app/ListingCaptions.h"
#include "app/PositionProgressBar.h"
#include "app/SelectorTable.h"
#include "app/UiSeams.h"
#include "app/Unit1.h"
#include "app/VersionsGrid.h"
#include "tests/app/CatalogueWindow.h"
#include "tests/app/DownloadWindow.h"
#include "tests/support/PgTestDatabase.h"

#include "catalogue/CatalogueQueries.h"
#include "install/InstallPackage.h"
#include "install/PackageRun.h"

#include <QAccessible>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace quorw;
using quorw::app::ScreenCursor;
using quorw::test::DownloadWindow;
using quorw::test::DownloadWindowSetup;
using quorw::test::kCompletion;
using quorw::test::largePackage;
using quorw::test::PgTestDatabase;
using quorw::test::threeModules;
using quorw::test::Version;

namespace {

// The in-use text is built from install::kInUseMessage's own data and size, so the tests expect
// exactly the wording the installer reports.
const QString kInUse = QString::fromUtf8(install::kInUseMessage.data(),
                                         qsizetype(install::kInUseMessage.size()));
// Shown when a fetched package cannot be started. For kNotAProgram,
// selfExtractingMessageComesAfterThePackage expects it just before the completion message.
const QString kStartFailed = QStringLiteral("Error!");
// The prompt a single-row press shows when the listing has no current row. emptyListing expects it
// between the hourglass and the default cursor.
const QString kSelectionPrompt = QStringLiteral("Selectati o aplicatie sau un fisier din grid!");

// A self-extracting package as the POSIX backend starts it: it ends a little
// later and leaves a marker behind, so a message can tell whether it came
// before or after the package's end.
const QByteArray kSelfExtracting = "#!/bin/sh\nsleep 0.3\necho done > marker\n";
// One that ends when the test lets it (a file "go"), or after 20 s.
const QByteArray kSelfExtractingUntilGo =
    "#!/bin/sh\ni=0\nwhile [ ! -e go ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\necho done > marker\n";
// Plain text with no interpreter line. Starting it yields kStartFailed, and it leaves no marker
// behind.
const QByteArray kNotAProgram = "not a program\n";

// Builds the whole seams log a single-row press must produce, in order: the hourglass, the status
// naming the key, one "message:" entry per expected message, the status cleared to an empty text,
// and the default cursor. For key "Ledger" and {kCompletion} that is five entries. With no
// messages it is four.
QStringList singleRowLog(const QString& key, const QStringList& messages)
{
    QStringList log{QStringLiteral("cursor:hourglass"), QStringLiteral("status:Se face download la: ") + key};
    for (const QString& m : messages)
        log << QStringLiteral("message:") + m;
    return log << QStringLiteral("status:") << QStringLiteral("cursor:default");
}

// Performs an action through the control's accessibility interface, as a screen reader would. When
// the control offers no action interface, the run stops with qFatal instead of letting
// tryEverything pass without trying that control.
void accessibleAction(QWidget* control, const QString& action)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (!accessible || !accessible->actionInterface())
        qFatal("%s has no accessible actions", qPrintable(control->objectName()));
    accessible->actionInterface()->doAction(action);
}

// Everything a user may try on the window while a run goes on: the selector
// and the buttons by mouse, both as a control sees a press and as the
// platform reports it to the window; the grid; keys; a screen reader's
// actions; and a click on another window, which must get through. True when
// the platform's press left the focus where it was.
bool tryEverything(DownloadWindow& w, QWidget& otherWindow)
{
    // Every attempt below is made during a run. Whether any of them got through is judged
    // afterwards, by the caller's signal spies and the window's state.
    TForm1& f = w.form();
    QWindow* window = f.windowHandle();
    // Sends the press to the form's QWindow at the control's position mapped into the form. It
    // then takes the platform's path to the window, unlike QTest::mouseClick on a widget, which
    // hands the event straight to that widget.
    auto windowClick = [&](QWidget* control, QPoint pos) {
        QTest::mouseClick(window, Qt::LeftButton, {}, control->mapTo(&f, pos));
    };
    // The focused widget is taken before the first window-level press. Only that press is checked
    // for moving the focus; the result becomes the return value.
    QWidget* focused = f.focusWidget();
    // Clicks the spot of the radio button's indicator, where a user's click toggles it.
    windowClick(f.RadioButton6, test::CatalogueWindow::indicatorOf(f.RadioButton6));
    const bool focusKept = f.focusWidget() == focused;
    // The same kind of click on another radio button, this time delivered straight to the widget.
    QTest::mouseClick(f.RadioButton3, Qt::LeftButton, {}, test::CatalogueWindow::indicatorOf(f.RadioButton3));
    // cxButton2 is pressed both ways, and then cxButton1 directly. The caller expects cxButton2 to
    // emit no clicked signal, and cxButton1 to have emitted only the press that started the run.
    windowClick(f.cxButton2, f.cxButton2->rect().center());
    QTest::mouseClick(f.cxButton2, Qt::LeftButton);
    QTest::mouseClick(f.cxButton1, Qt::LeftButton);
    w.tickSelectAll();
    // The first row's rectangle in the grid's viewport coordinates. The keys that follow try to
    // move the current row down and to the end.
    const QRect firstRow = f.cxGrid1->visualRect(f.cxGrid1->model()->index(0, 0));
    QTest::mouseClick(f.cxGrid1->viewport(), Qt::LeftButton, {}, firstRow.center());
    QTest::keyClick(f.cxGrid1, Qt::Key_Down);
    QTest::keyClick(f.cxGrid1, Qt::Key_End);
    // Tab goes to the window itself, so moving focus between controls is tried too.
    QTest::keyClick(window, Qt::Key_Tab);
    accessibleAction(f.RadioButton10, QAccessibleActionInterface::setFocusAction());
    accessibleAction(f.RadioButton22, QAccessibleActionInterface::toggleAction());
    accessibleAction(f.RadioButton9, QAccessibleActionInterface::toggleAction());
    accessibleAction(f.CheckBox1, QAccessibleActionInterface::toggleAction());
    // This click must reach the other window: the caller counts exactly one clicked signal from
    // it.
    QTest::mouseClick(&otherWindow, Qt::LeftButton);
    return focusKept;
}

// Positions the bar took, each once, in order.
QList<double> distinct(const QList<double>& positions)
{
    // Keeps the first position of each run of equal values, in order. A value that comes back
    // after a different one is kept again. Both sides get 1.0 added because qFuzzyCompare cannot
    // compare against 0.0. Example: {0, 0, 33.3, 33.3, 66.7, 100} becomes {0, 33.3, 66.7, 100}.
    QList<double> out;
    for (double p : positions)
        if (out.isEmpty() || !qFuzzyCompare(out.back() + 1.0, p + 1.0))
            out << p;
    return out;
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data fills the table for the slot of
// the same name without the suffix, which then runs once per row.
class DownloadRunTest : public QObject {
    Q_OBJECT

private slots:
    void singleRowRun_data();
    void singleRowRun();
    void selfExtractingMessageComesAfterThePackage();
    void selectAllOverThreeRows();
    void selectAllOverOnePackagesHistory();
    void selectAllGoesOnPastATargetThatCannotBeReplaced();
    void emptyListing_data();
    void emptyListing();
    void versionRemovedAfterTheListingWasRead_data();
    void versionRemovedAfterTheListingWasRead();
    void connectionLostInTheMiddleOfSelectAll();
    void listingKeepsTheDownloadedRow_data();
    void listingKeepsTheDownloadedRow();
    void inputIsHeldBackDuringARun_data();
    void inputIsHeldBackDuringARun();
    void packageStartsUnderTheWindow();
    void progressFollowsTheBytes_data();
    void progressFollowsTheBytes();
    void closingDuringSelectAllFinishesThePackageInHand();
    void closingDuringAFetchStopsIt_data();
    void closingDuringAFetchStopsIt();
    void closingDuringAPackageWaitEndsTheWait();
};

// Every row lists three versions: one other key and two of `key`. The written file is expected to
// hold the newer of the two.
void DownloadRunTest::singleRowRun_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("blocker"); // what stands in the target's way
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("written");
    // {100, 0} means the bar jumped to full for the fetched package and then went back to zero. An
    // empty list means the bar never changed value.
    QTest::addColumn<QList<int>>("bar"); // the values it showed, in order

    const QList<int> fetched{100, 0};
    QTest::newRow("plain package") << "Ledger" << QString() << QStringList{kCompletion} << true << fetched;
    // This key installs without any message, yet its file is still written.
    QTest::newRow("Field_sales ends quietly") << "Field_sales" << QString() << QStringList{} << true << fetched;
    QTest::newRow("pg_dump like a module") << "pg_dump" << QString() << QStringList{kCompletion} << true << fetched;
    // Nothing to install it as, so nothing is fetched and the bar stays.
    QTest::newRow("unknown key: nothing fetched or written")
        << "Fleet2020" << QString() << QStringList{} << false << QList<int>{};
    // The in-use message takes the completion message's place.
    QTest::newRow("a folder at the target") << "Ledger" << "folder" << QStringList{kInUse} << false << QList<int>{};
    // The owner and group may only read the existing Ledger.exe. The run must report kInUse and
    // keep the old build.
    QTest::newRow("a read-only target") << "Ledger" << "read-only" << QStringList{kInUse} << false << QList<int>{};
}

void DownloadRunTest::singleRowRun()
{
    QUORW_REQUIRE_PG();
    QFETCH(QString, key);
    QFETCH(QString, blocker);
    QFETCH(QStringList, messages);
    QFETCH(bool, written);
    QFETCH(QList<int>, bar);

    // The key is part of the package's bytes, so a written file can be told apart from the "other"
    // and "older" packages and matched to its row.
    const QByteArray package = QByteArray("MZ\x00\x01\xff", 5) + " package of " + key.toUtf8();
    // The newer of the two `key` versions carries a fractional time. The listing of latest
    // versions must pick it, and "older" must never reach the disk.
    DownloadWindow w({{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "other"},
                      {key, QStringLiteral("2017-03-08 10:15:30.123456"), package},
                      {key, QStringLiteral("2016-01-01 09:00:00"), "older"}});
    // Written for every row. For Ledger rows it is the build being replaced; in the blocker rows
    // it becomes, or is swapped for, what stands in the way.
    w.programDirectory.write(QStringLiteral("Ledger.exe"), "old build");
    if (blocker == QLatin1String("folder")) {
        // The file is replaced by a non-empty directory of the same name, which cannot simply be
        // overwritten by the package.
        QVERIFY(QDir::current().remove(QStringLiteral("Ledger.exe")));
        QVERIFY(QDir::current().mkpath(QStringLiteral("Ledger.exe/inside")));
    } else if (blocker == QLatin1String("read-only")) {
        QVERIFY(QFile::setPermissions(QStringLiteral("Ledger.exe"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    }
    // A snapshot for the unknown-key row, whose directory must end up exactly as it was.
    const QStringList before = w.programDirectory.entries();
    w.selectRow(key);

    w.pressDownload();

    // The whole log is compared, so both the presence and the order of each cursor, status and
    // message entry count.
    QCOMPARE(w.seams.log, singleRowLog(key, messages));
    QCOMPARE(w.barValues, bar);
    // In every row, the status ends empty and the bar position ends at zero, whether or not
    // anything was fetched.
    QCOMPARE(w.form().StatusBar1->currentMessage(), QString());
    QCOMPARE(w.form().cxProgressBar1->position(), 0.0);
    if (written)
        QCOMPARE(w.programDirectory.read(key + ".exe"), package);
    else if (blocker == QLatin1String("folder"))
        QVERIFY(w.programDirectory.exists(QStringLiteral("Ledger.exe/inside")));
    else if (blocker == QLatin1String("read-only"))
        QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), QByteArray("old build"));
    else
        QCOMPARE(w.programDirectory.entries(), before);
    // The listing stays on the row that was downloaded; the box is untouched.
    QCOMPARE(w.currentKey(), key);
    // recNo is the listing's current record index. It must still equal the key's position among
    // the listed keys.
    QCOMPARE(w.form().PgQVer.recNo(), int(w.listedKeys().indexOf(key)));
    QVERIFY(!w.form().CheckBox1->isChecked());
    // PgQDownload must test false once the press has returned, whatever the row's outcome.
    QVERIFY(!w.form().PgQDownload);
    QVERIFY(!w.inputHeldBack());
}

// For each case, a window is built on its own catalogue and program directory.
void DownloadRunTest::selfExtractingMessageComesAfterThePackage()
{
    QUORW_REQUIRE_PG();
    struct Case {
        QByteArray package;
        QStringList messages;
        bool markerAtCompletion;
    };
    // kSelfExtracting writes its marker only after sleeping 0.3 s. A marker present at the
    // completion message therefore shows the run waited for the package to end. kNotAProgram never
    // writes one, and the window adds kStartFailed before completing.
    const Case cases[] = {
        {kSelfExtracting, {kCompletion}, true},
        {kNotAProgram, {kStartFailed, kCompletion}, false},
    };
    for (const Case& c : cases) {
        DownloadWindow w({{QStringLiteral("dll_quor"), QStringLiteral("2017-05-05 12:00:00"), c.package}});
        bool markerAtCompletion = false;
        // The marker is checked the moment the completion message appears, not after pressDownload
        // returns, when the package would have had time to finish anyway.
        w.seams.onMessage = [&](const QString& text) {
            if (text == kCompletion)
                markerAtCompletion = w.programDirectory.exists(QStringLiteral("marker"));
        };
        w.selectRow(QStringLiteral("dll_quor"));

        w.pressDownload();

        QCOMPARE(w.seams.messages, c.messages);
        QCOMPARE(markerAtCompletion, c.markerAtCompletion);
        // Even the package that fails to start is expected on disk under its key.
        QCOMPARE(w.programDirectory.read(QStringLiteral("dll_quor.exe")), c.package);
        QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
        QVERIFY(!install::packageRunInProgress());
    }
}

void DownloadRunTest::selectAllOverThreeRows()
{
    QUORW_REQUIRE_PG();
    // Four versions of three keys. The listing shows three rows, and only the newer Ledger package
    // ("ledger") may end up in Ledger.exe.
    DownloadWindow w({{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "customers"},
                      {QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30.123456"), "ledger"},
                      {QStringLiteral("Ledger"), QStringLiteral("2016-03-08 10:15:30"), "old ledger"},
                      {QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20.66"), "treasury"}});
    w.programDirectory.write(QStringLiteral("Ledger.exe"), "old build");
    const QStringList listed = w.listedKeys();
    QCOMPARE(listed.size(), 3);
    // The last row is made current first, so the return to the first row after the run can be
    // seen.
    w.selectRow(listed.last());
    w.tickSelectAll();
    QVERIFY(w.form().CheckBox1->isChecked());
    // Image2 shows while the box is ticked; after the run both must be cleared.
    QVERIFY(w.form().Image2->isVisible());

    // What the window shows each time it handles its events: the bar, the
    // status text, and which packages are in the program directory.
    QList<double> positions;
    QStringList statusWhileFetching;
    // Called each time the window handles its events during the run. It records every bar
    // position, and every non-empty status text.
    w.seams.onPump = [&] {
        positions << w.form().cxProgressBar1->position();
        if (!w.form().StatusBar1->currentMessage().isEmpty())
            statusWhileFetching << w.form().StatusBar1->currentMessage();
    };

    w.pressDownload();

    // A select-all run gives one completion message in all, not one per row.
    QCOMPARE(w.seams.messages, QStringList{kCompletion});
    QCOMPARE(w.seams.errors, QStringList());
    // Each finished row adds a third of the bar, so the distinct positions are 0, 33.33…, 66.66…
    // and 100: exactly four for these small packages. A 1e-9 tolerance is used because 100.0/3 is
    // not exact.
    const QList<double> seen = distinct(positions);
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0], 0.0);
    QVERIFY2(qAbs(seen[1] - 100.0 / 3) < 1e-9, qPrintable(QString::number(seen[1])));
    QVERIFY2(qAbs(seen[2] - 200.0 / 3) < 1e-9, qPrintable(QString::number(seen[2])));
    QVERIFY2(qAbs(seen[3] - 100.0) < 1e-9, qPrintable(QString::number(seen[3])));
    QCOMPARE(w.form().cxProgressBar1->value(), 100);
    // Each listed key had its own status text during the run.
    for (const QString& key : listed)
        QVERIFY2(w.seams.log.contains(QStringLiteral("status:Se face download la: ") + key), qPrintable(key));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Customers.exe")), QByteArray("customers"));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), QByteArray("ledger"));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Treasury.exe")), QByteArray("treasury"));
    // The listing was run again and shows its first row; the box asks afresh.
    QCOMPARE(w.form().PgQVer.recNo(), 0);
    QCOMPARE(w.currentKey(), listed.first());
    QVERIFY(!w.form().CheckBox1->isChecked());
    QVERIFY(!w.form().Image2->isVisible());
    QCOMPARE(w.form().StatusBar1->currentMessage(), QString());
    // A select-all run never shows the hourglass; it only ends by setting the default cursor.
    QVERIFY(!w.seams.log.contains(QStringLiteral("cursor:hourglass")));
    QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
    QVERIFY(!w.inputHeldBack());
}

void DownloadRunTest::selectAllOverOnePackagesHistory()
{
    QUORW_REQUIRE_PG();
    // Each package is a script that appends its own word to "order". The file therefore records
    // the order in which the versions were run. The versions are inserted out of time order.
    DownloadWindow w({{QStringLiteral("rpt_pay"), QStringLiteral("2016-01-01 08:00:00"), "#!/bin/sh\necho oldest >> order\n"},
                      {QStringLiteral("rpt_pay"), QStringLiteral("2018-01-01 08:00:00"), "#!/bin/sh\necho newest >> order\n"},
                      {QStringLiteral("rpt_pay"), QStringLiteral("2017-01-01 08:00:00"), "#!/bin/sh\necho middle >> order\n"},
                      {QStringLiteral("Ledger"), QStringLiteral("2017-01-01 08:00:00"), "ledger"}});
    // The history listing of rpt_pay shows its three versions and no Ledger row, so Ledger.exe
    // must not be written.
    w.showHistory(QStringLiteral("rpt_pay"));
    QCOMPARE(w.listedKeys().size(), 3);
    w.tickSelectAll();

    w.pressDownload();

    QCOMPARE(w.seams.messages, QStringList{kCompletion});
    // Newest first, each package run in turn; the oldest, written last, stays.
    QCOMPARE(w.programDirectory.read(QStringLiteral("order")), QByteArray("newest\nmiddle\noldest\n"));
    QCOMPARE(w.programDirectory.read(QStringLiteral("rpt_pay.exe")),
             QByteArray("#!/bin/sh\necho oldest >> order\n"));
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Ledger.exe")));
    QCOMPARE(w.listedKeys().size(), 3);
    // The run ends with the listing still on the history query, not switched back to the latest
    // versions.
    QCOMPARE(w.form().PgQVer.sql(), catalogue::kHistorySql);
}

void DownloadRunTest::selectAllGoesOnPastATargetThatCannotBeReplaced()
{
    QUORW_REQUIRE_PG();
    DownloadWindow w(threeModules());
    // A non-empty directory takes Ledger's target name before the press.
    QVERIFY(QDir::current().mkpath(QStringLiteral("Ledger.exe/inside")));
    // No row is made current; select all does not need one.
    w.tickSelectAll();

    w.pressDownload();

    // Ledger's failure is reported with kInUse, and the run goes on to the other two rows and
    // completes.
    QCOMPARE(w.seams.messages, (QStringList{kInUse, kCompletion}));
    QVERIFY(w.programDirectory.exists(QStringLiteral("Ledger.exe/inside")));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Customers.exe")), QByteArray("customers"));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Treasury.exe")), QByteArray("treasury"));
    QVERIFY(!w.form().CheckBox1->isChecked());
}

void DownloadRunTest::emptyListing_data()
{
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QStringList>("log");

    // A single-row press on an empty listing shows the hourglass and the prompt, then restores the
    // cursor.
    QTest::newRow("single row: the prompt")
        << false
        << QStringList{QStringLiteral("cursor:hourglass"), QStringLiteral("message:") + kSelectionPrompt,
                       QStringLiteral("cursor:default")};
    // Select all over no rows sets no hourglass or status. It shows the completion message
    // straight away.
    QTest::newRow("select all: done at once")
        << true << QStringList{QStringLiteral("message:") + kCompletion, QStringLiteral("cursor:default")};
}

void DownloadRunTest::emptyListing()
{
    QUORW_REQUIRE_PG();
    QFETCH(bool, selectAll);
    QFETCH(QStringList, log);

    // No versions at all, so the listing has zero records.
    DownloadWindow w({});
    QCOMPARE(w.form().PgQVer.recordCount(), 0);
    if (selectAll)
        w.tickSelectAll();

    w.pressDownload();

    QCOMPARE(w.seams.log, log);
    // Nothing at all is written to the program directory, and the box and Image2 are cleared, as
    // after any select-all run.
    QCOMPARE(w.programDirectory.entries(), QStringList());
    QVERIFY(!w.form().CheckBox1->isChecked());
    QVERIFY(!w.form().Image2->isVisible());
}

void DownloadRunTest::versionRemovedAfterTheListingWasRead_data()
{
    QTest::addColumn<bool>("selectAll");
    QTest::addColumn<QStringList>("messages");

    // The stored time "2017-03-08 10:15:30.25" is shown as day.month.year and whole seconds,
    // without its fraction.
    const QString vanished = QStringLiteral("Versiunea Ledger din 08.03.2017 10:15:30 nu mai exista in catalog!");
    QTest::newRow("single row") << false << QStringList{vanished};
    // In select all, the vanished row gets its message, the other rows are installed, and the run
    // completes.
    QTest::newRow("select all goes on") << true << QStringList{vanished, kCompletion};
}

void DownloadRunTest::versionRemovedAfterTheListingWasRead()
{
    QUORW_REQUIRE_PG();
    QFETCH(bool, selectAll);
    QFETCH(QStringList, messages);

    DownloadWindow w({{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "customers"},
                      {QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30.25"), "ledger"},
                      {QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20"), "treasury"}});
    w.programDirectory.write(QStringLiteral("Ledger.exe"), "old build");
    w.selectRow(QStringLiteral("Ledger"));
    // The row was read into the listing before this delete. The listing still shows Ledger, but
    // the catalogue no longer has it when the run fetches it.
    w.db.exec(QStringLiteral("delete from ver where aplicatie = 'Ledger'"));
    if (selectAll)
        w.tickSelectAll();

    w.pressDownload();

    QCOMPARE(w.seams.messages, messages);
    QCOMPARE(w.seams.errors, QStringList());
    // The old build is kept in both rows. The other modules are written only when select all goes
    // on past Ledger.
    QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), QByteArray("old build"));
    QCOMPARE(w.programDirectory.exists(QStringLiteral("Treasury.exe")), selectAll);
    QCOMPARE(w.programDirectory.exists(QStringLiteral("Customers.exe")), selectAll);
}

// The catalogue goes down after the first package and stays down: each
// further package gives up after its few reconnects with its own message, the
// run still ends as a run does, and only reopening the listing at its end
// fails.
void DownloadRunTest::connectionLostInTheMiddleOfSelectAll()
{
    // Each test returns early when no PostgreSQL server is available, as QUORW_REQUIRE_PG's name
    // suggests.
    QUORW_REQUIRE_PG();
    DownloadWindowSetup setup;
    // Two pauses of 10 ms each keep the retries of each failing package short.
    setup.download.reconnectPauses = {std::chrono::milliseconds(10), std::chrono::milliseconds(10)};
    DownloadWindow w(threeModules(), setup);
    // Customers is first, so it is the one fetched before the catalogue goes down.
    QCOMPARE(w.listedKeys().first(), QStringLiteral("Customers"));
    w.tickSelectAll();
    int terminated = 0;
    // Once Customers.exe exists, the server refuses new connections and its sessions are
    // terminated. The hook repeats on later pumps only while it has terminated none.
    w.seams.onPump = [&] {
        if (terminated == 0 && w.programDirectory.exists(QStringLiteral("Customers.exe"))) {
            w.db.acceptConnections(false);
            terminated = w.db.terminateBackends();
        }
    };

    w.pressDownload();

    QVERIFY(terminated >= 1);
    // Three messages: one give-up for each of Ledger and Treasury, then the completion message.
    QCOMPARE(w.seams.messages.size(), 3);
    // Each give-up names the version with its time as day.month.year and whole seconds; the
    // server's own error text follows the prefix.
    const QStringList gaveUp{QStringLiteral("Pachetul Ledger din 08.03.2017 10:15:30 nu a putut fi descarcat din catalog: "),
                             QStringLiteral("Pachetul Treasury din 27.02.2017 15:48:20 nu a putut fi descarcat din catalog: ")};
    for (int i = 0; i < 2; ++i) {
        QVERIFY2(w.seams.messages[i].startsWith(gaveUp[i]), qPrintable(w.seams.messages[i]));
        QVERIFY2(w.seams.messages[i].contains(QStringLiteral("is not currently accepting connections")),
                 qPrintable(w.seams.messages[i]));
    }
    QCOMPARE(w.seams.messages[2], kCompletion);
    // The one error comes from reopening the listing at the end of the run, with the same server
    // text.
    QCOMPARE(w.seams.errors.size(), 1);
    QVERIFY2(w.seams.errors[0].contains(QStringLiteral("is not currently accepting connections")),
             qPrintable(w.seams.errors[0]));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Customers.exe")), QByteArray("customers"));
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Ledger.exe")));
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Treasury.exe")));
    // The packages that gave up leave no temporary files behind.
    QCOMPARE(w.programDirectory.temporaryFiles(), QStringList());
    // The run stopped where the listing failed, but the window is the user's again.
    QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
    QCOMPARE(w.form().StatusBar1->currentMessage(), QString());
    QVERIFY(!w.form().PgQDownload);
    // Unlike a select-all run that completes, the box is still ticked here. One mouse tick clears
    // it, which shows the box takes input again.
    QVERIFY(w.form().CheckBox1->isChecked());
    w.tickSelectAll();
    QVERIFY(!w.form().CheckBox1->isChecked());

    // Once the catalogue is back, the listing (the latest-versions button,
    // which also shows that input is let through) and the next press work again.
    w.seams.onPump = nullptr;
    w.db.acceptConnections(true);
    QVERIFY(!w.inputHeldBack());
    w.selectRow(QStringLiteral("Treasury"));
    w.pressDownload();
    // mid(3) skips the first run's three messages, so the second press added only the completion
    // message.
    QCOMPARE(w.seams.messages.mid(3), (QStringList{kCompletion}));
    // The error count is still one, so the second press added no error.
    QVERIFY2(w.seams.errors.size() == 1, qPrintable(w.seams.errors.join('|')));
    QCOMPARE(w.programDirectory.read(QStringLiteral("Treasury.exe")), QByteArray("treasury"));
}

// Rows for the latest listing: Customers, Ledger, Treasury. The downloaded Ledger is at row 1 and
// stays there, now showing 2019-09-09. In history, newest first, 2016 is at row 1; once 2019 is
// added above 2017 it moves to row 2.
void DownloadRunTest::listingKeepsTheDownloadedRow_data()
{
    QTest::addColumn<bool>("history");
    QTest::addColumn<QString>("downloaded");
    QTest::addColumn<int>("rowAfter");
    QTest::addColumn<QString>("versionAfter");

    // A newer Ledger is published while the older one is downloaded.
    QTest::newRow("latest versions: the key's row, now with the newer version")
        << false << "2017-03-08 10:15:30" << 1 << "2019-09-09 09:09:09";
    QTest::newRow("history: the same version, one row further down")
        << true << "2016-03-08 10:15:30" << 2 << "2016-03-08 10:15:30";
}

void DownloadRunTest::listingKeepsTheDownloadedRow()
{
    QUORW_REQUIRE_PG();
    QFETCH(bool, history);
    QFETCH(QString, downloaded);
    QFETCH(int, rowAfter);
    QFETCH(QString, versionAfter);

    // threeModules plus an older Ledger, so Ledger has two versions in its history.
    QList<Version> versions = threeModules();
    versions << Version{QStringLiteral("Ledger"), QStringLiteral("2016-03-08 10:15:30"), "old ledger"};
    DownloadWindow w(versions);
    if (history)
        w.showHistory(QStringLiteral("Ledger"));
    // The row is found by its time text in the current listing. setRecNo then makes it current
    // directly.
    const int row = int(w.listedTimes().indexOf(downloaded));
    QVERIFY(row >= 0);
    w.form().PgQVer.setRecNo(row);
    QCOMPARE(w.currentKey(), QStringLiteral("Ledger"));
    bool published = false;
    // The first message shown, the completion message, is where a newer Ledger gets published. The
    // listing reread after it must therefore contain that version.
    w.seams.onMessage = [&](const QString&) {
        if (!published) {
            w.db.insert(QStringLiteral("Ledger"), QStringLiteral("2019-09-09 09:09:09"), std::nullopt, "newest");
            published = true;
        }
    };

    w.pressDownload();

    QVERIFY(published);
    QCOMPARE(w.seams.errors, QStringList());
    // The file holds the version that was current at the press, never the one published during the
    // run.
    QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")),
             QByteArray(history ? "old ledger" : "ledger"));
    QCOMPARE(w.form().PgQVer.recNo(), rowAfter);
    // The grid's current row must agree with the listing's record number.
    QCOMPARE(w.gridCurrentRow(), rowAfter);
    QCOMPARE(w.currentKey(), QStringLiteral("Ledger"));
    QCOMPARE(w.listedTimes().at(rowAfter), versionAfter);
}

// Three moments in a run at which the user's input is tried.
void DownloadRunTest::inputIsHeldBackDuringARun_data()
{
    QTest::addColumn<QString>("moment");
    QTest::newRow("single row, while the package is fetched") << "fetch";
    QTest::newRow("single row, while the started package is waited for") << "package";
    QTest::newRow("select all, between rows, the first installed") << "between rows";
}

// The window is active, so a press gives the focus as it does for a user.
void DownloadRunTest::inputIsHeldBackDuringARun()
{
    QUORW_REQUIRE_PG();
    QFETCH(QString, moment);
    // Only the "between rows" moment runs select all. It leaves `key` empty and uses threeModules.
    const bool selectAll = moment == QLatin1String("between rows");

    QList<Version> versions;
    QString key;
    if (moment == QLatin1String("fetch")) {
        key = QStringLiteral("Ledger");
        // Ledger's newer package is the large one, so its fetch lasts long enough for a download
        // session to be seen.
        versions = {{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "customers"},
                    {key, QStringLiteral("2017-03-08 10:15:30"), largePackage()},
                    {key, QStringLiteral("2016-03-08 10:15:30"), "old ledger"}};
    } else if (moment == QLatin1String("package")) {
        key = QStringLiteral("dll_quor");
        // kSelfExtracting sleeps before ending, which leaves time to catch the wait for it.
        versions = {{key, QStringLiteral("2017-05-05 12:00:00"), kSelfExtracting},
                    {QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), "ledger"},
                    {QStringLiteral("Ledger"), QStringLiteral("2016-03-08 10:15:30"), "old ledger"}};
    } else {
        versions = threeModules();
    }
    // Shown first, so the window below takes the activation back.
    QPushButton otherWindow(QStringLiteral("OK"));
    // The other window is exposed before the form, so it is there to be clicked during the run.
    otherWindow.show();
    QVERIFY(QTest::qWaitForWindowExposed(&otherWindow));
    DownloadWindow w(versions);
    QVERIFY(w.form().isActiveWindow());
    const QStringList listed = w.listedKeys();
    w.selectRowOrAll(key, selectAll);
    const int rowBefore = w.form().PgQVer.recNo();

    // Spies count the clicked signals of both buttons and of the other window over the whole
    // press.
    QSignalSpy downloadClicks(w.form().cxButton1, &QPushButton::clicked);
    QSignalSpy latestClicks(w.form().cxButton2, &QPushButton::clicked);
    QSignalSpy otherClicks(&otherWindow, &QPushButton::clicked);
    // Whether the chosen moment has come: a download session exists, a started package is still
    // running, or the first module of select all is on disk.
    auto now = [&] {
        if (moment == QLatin1String("fetch"))
            return w.downloadBackend() != 0;
        if (moment == QLatin1String("package"))
            return install::packageRunInProgress();
        return w.programDirectory.exists(QStringLiteral("Customers.exe"));
    };
    bool tried = false;
    bool focusKept = false;
    // tryEverything runs once, at the first pump where the moment holds.
    w.seams.onPump = [&] {
        if (!tried && now()) {
            tried = true;
            focusKept = tryEverything(w, otherWindow);
        }
    };

    w.pressDownload();

    QVERIFY2(tried, "the moment never came");
    QVERIFY(focusKept);
    QCOMPARE(downloadClicks.size(), 1); // the press that started the run
    QCOMPARE(latestClicks.size(), 0);
    QCOMPARE(otherClicks.size(), 1);
    QCOMPARE(w.seams.errors, QStringList());
    QCOMPARE(w.seams.messages, QStringList{kCompletion});
    // The hourglass appears once in a single-row run and never in select all.
    QCOMPARE(w.seams.log.count(QStringLiteral("cursor:hourglass")), selectAll ? 0 : 1);
    // The listing and the selector are as the run left them.
    QCOMPARE(w.form().GroupBox2->title(), app::kLatestVersionsCaption);
    QCOMPARE(w.form().PgQVer.sql(), catalogue::kLatestVersionsSql);
    QCOMPARE(w.listedKeys(), listed);
    // Select all returns to the first row; a single-row run keeps the row it downloaded.
    QCOMPARE(w.form().PgQVer.recNo(), selectAll ? 0 : rowBefore);
    // No radio button is checked or marked, so none of the selector presses during the run took
    // effect.
    QCOMPARE(w.checkedOrMarkedButtons(), QList<QRadioButton*>());
    QVERIFY(!w.form().CheckBox1->isChecked());
    QVERIFY(!w.form().Image2->isVisible());
    if (moment == QLatin1String("fetch")) {
        QVERIFY(w.programDirectory.read(QStringLiteral("Ledger.exe")) == largePackage());
    } else if (moment == QLatin1String("package")) {
        QCOMPARE(w.programDirectory.read(QStringLiteral("dll_quor.exe")), kSelfExtracting);
    } else {
        for (const Version& v : threeModules())
            QCOMPARE(w.programDirectory.read(v.key + QStringLiteral(".exe")), v.package);
    }

    // Once the run is over the window is the user's again.
    QVERIFY(!w.inputHeldBack());
    w.seams.onPump = nullptr;
    // After the run, a click on RadioButton3's indicator changes the group's title to the history
    // caption followed by "Ledger". This shows the selector takes input again.
    QTest::mouseClick(w.form().RadioButton3, Qt::LeftButton, {}, test::CatalogueWindow::indicatorOf(w.form().RadioButton3));
    QCOMPARE(w.form().GroupBox2->title(), app::kHistoryCaptionPrefix + QStringLiteral("Ledger"));
}

// On Windows the shell's prompts for the package (elevation, its errors)
// open over the window that starts it.
void DownloadRunTest::packageStartsUnderTheWindow()
{
    QUORW_REQUIRE_PG();
    DownloadWindow w({{QStringLiteral("dll_quor"), QStringLiteral("2017-05-05 12:00:00"), kSelfExtracting}});
    w.selectRow(QStringLiteral("dll_quor"));
    QList<void*> owners;
    // While a package runs and the form has an install host, each pump records the host's owner
    // window.
    w.seams.onPump = [&] {
        if (install::packageRunInProgress() && w.form().installHost())
            owners << w.form().installHost()->ownerWindow();
    };

    w.pressDownload();

    // At least one sample must have been taken while the package ran.
    QVERIFY(!owners.isEmpty());
    // The form's native window id, as a pointer to compare each recorded owner with.
    const auto window = reinterpret_cast<void*>(w.form().winId());
    QVERIFY(window);
    for (void* owner : std::as_const(owners))
        QCOMPARE(owner, window);
    // The install host is gone once the press returns.
    QCOMPARE(w.form().installHost(), nullptr);
}

void DownloadRunTest::progressFollowsTheBytes_data()
{
    QTest::addColumn<bool>("selectAll");
    // A single row has the whole bar from 0 to 100. In select all, Ledger is the second of three
    // rows and owns the middle third.
    QTest::newRow("single row: 0 to 100") << false;
    QTest::newRow("select all: the row's third of the bar") << true;
}

// The middle package is large, and its connection is cut once some of it has
// arrived: while the download waits to reconnect the bar must stand where its
// bytes put it, then go on to the end of the row's share.
void DownloadRunTest::progressFollowsTheBytes()
{
    QUORW_REQUIRE_PG();
    QFETCH(bool, selectAll);
    const QByteArray large = largePackage();
    DownloadWindowSetup setup;
    // 256 << 10 is 262144 bytes per slice, so the large package arrives in several pieces and the
    // bar has steps in between.
    setup.download.sliceBytes = 256 << 10;
    // A single 400 ms pause before reconnecting, long enough for several pumps to see the bar
    // standing still.
    setup.download.reconnectPauses = {std::chrono::milliseconds(400)};
    // Ledger's package is largePackage(); Customers and Treasury keep their small ones.
    DownloadWindow w(threeModules(QStringLiteral("Ledger")), setup);
    w.programDirectory.write(QStringLiteral("Ledger.exe"), "old build");
    w.selectRowOrAll(QStringLiteral("Ledger"), selectAll);
    app::PositionProgressBar* bar = w.form().cxProgressBar1;
    // Every change of the bar's integer value goes into the seams log as "bar:N", so it can be
    // ordered against the messages.
    QObject::connect(bar, &QProgressBar::valueChanged, &w.form(),
                     [&](int value) { w.seams.log << QStringLiteral("bar:%1").arg(value); });
    // On every pump, the accessible value must equal the bar's integer value.
    QAccessibleInterface* accessibleBar = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(accessibleBar && accessibleBar->valueInterface());

    // At each turn of the event loop while Ledger is in hand: the bar, and
    // the bytes of Ledger that are on disk.
    struct Seen {
        double position;
        qint64 onDisk;
    };
    QList<Seen> seen;
    QList<double> positions;
    bool cut = false;
    bool accessibleFollows = true;
    const QString ledgerInHand = QStringLiteral("Se face download la: Ledger");
    w.seams.onPump = [&] {
        positions << bar->position();
        accessibleFollows = accessibleFollows
                            && accessibleBar->valueInterface()->currentValue().toInt() == bar->value();
        // Only samples taken while the status names Ledger are kept in `seen`.
        if (w.form().StatusBar1->currentMessage() != ledgerInHand)
            return;
        // While Ledger is being written, the bytes on disk are its temporary file's size. With no
        // temporary file, the final file counts as all of the package only if it has the package's
        // size; otherwise it counts as 0, as for the 9-byte "old build".
        qint64 onDisk = w.programDirectory.temporaryFileSize(QStringLiteral("Ledger.exe"));
        if (onDisk < 0)
            onDisk = QFileInfo(w.programDirectory.path(QStringLiteral("Ledger.exe"))).size() == large.size()
                         ? large.size() : 0;
        seen << Seen{bar->position(), onDisk};
        // The cut happens once, after some but not all of the package is on disk: the live
        // download session's server process is terminated.
        if (!cut && onDisk > 0 && onDisk < large.size()) {
            const int download = w.downloadBackend();
            QVERIFY(download != 0);
            cut = PgTestDatabase::terminateBackend(download);
        }
    };

    w.pressDownload();

    QVERIFY(cut);
    QCOMPARE(w.seams.errors, QStringList());
    QCOMPARE(w.seams.messages, QStringList{kCompletion});
    QVERIFY(w.programDirectory.read(QStringLiteral("Ledger.exe")) == large);
    QVERIFY(accessibleFollows);
    // Ledger's share of the bar: 33.33 to 66.67 in select all, 0 to 100 for a single row.
    const double from = selectAll ? 100.0 / 3 : 0.0;
    const double to = selectAll ? 200.0 / 3 : 100.0;
    QVERIFY(!positions.isEmpty());
    QCOMPARE(positions.front(), 0.0);
    // Positions never go back over the whole run, the cut and the reconnect included.
    for (qsizetype i = 1; i < positions.size(); ++i)
        QVERIFY2(positions[i] >= positions[i - 1], qPrintable(QStringLiteral("%1 after %2").arg(positions[i]).arg(positions[i - 1])));
    // Within its share, never ahead of what has arrived, and standing
    // somewhere in between while the download waits.
    bool between = false;
    for (const Seen& s : std::as_const(seen)) {
        // Example: in select all with half the package on disk, byBytes is 33.33 + 33.33 × 0.5 =
        // 50, so the bar must be between 33.33 and 50.
        const double byBytes = from + (to - from) * double(s.onDisk) / double(large.size());
        QVERIFY2(s.position >= from - 1e-9 && s.position <= byBytes + 1e-9,
                 qPrintable(QStringLiteral("bar %1 with %2 bytes on disk").arg(s.position).arg(s.onDisk)));
        // At least one sample must stand strictly inside the share, as during the wait to
        // reconnect.
        between = between || (s.position > from + 1e-9 && s.position < to - 1e-9);
    }
    QVERIFY(between);
    // Select all ends with the bar at 100 and the default cursor. A single row goes back to 0, as
    // checked below.
    if (selectAll) {
        QCOMPARE(bar->value(), 100);
        QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
    } else {
        // 100 before the completion message, 0 after it.
        const qsizetype full = w.seams.log.indexOf(QStringLiteral("bar:100"));
        const qsizetype done = w.seams.log.indexOf(QStringLiteral("message:") + kCompletion);
        QVERIFY2(full >= 0 && done > full, qPrintable(w.seams.log.join('|')));
        // The search for "bar:0" starts at the completion message's index, so a zero logged
        // earlier does not count.
        QCOMPARE(w.seams.log.indexOf(QStringLiteral("bar:0"), done) > done, true);
        QCOMPARE(bar->value(), 0);
    }
}

void DownloadRunTest::closingDuringSelectAllFinishesThePackageInHand()
{
    QUORW_REQUIRE_PG();
    DownloadWindow w(threeModules());
    QCOMPARE(w.listedKeys().first(), QStringLiteral("Customers"));
    w.tickSelectAll();
    bool closeRequested = false;
    bool closedAtOnce = true;
    w.seams.onPump = [&] {
        // Once Customers.exe is on disk, a close is requested once. close() returns whether the
        // window closed at once.
        if (!closeRequested && w.programDirectory.exists(QStringLiteral("Customers.exe"))) {
            closeRequested = true;
            closedAtOnce = w.form().close();
        }
    };

    w.pressDownload();

    QVERIFY(closeRequested);
    // The close is deferred while the run finishes the package in hand.
    QVERIFY(!closedAtOnce);
    QCOMPARE(w.programDirectory.read(QStringLiteral("Customers.exe")), QByteArray("customers"));
    // No further row starts after the close is requested.
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Ledger.exe")));
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Treasury.exe")));
    // A closed run shows no message at all, not even the completion message.
    QCOMPARE(w.seams.messages, QStringList());
    QCOMPARE(w.seams.errors, QStringList());
    QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
    // QTRY_VERIFY waits for the deferred close to hide the window.
    QTRY_VERIFY(!w.form().isVisible());
}

void DownloadRunTest::closingDuringAFetchStopsIt_data()
{
    QTest::addColumn<bool>("selectAll");
    QTest::newRow("single row") << false;
    QTest::newRow("select all: no further row starts") << true;
}

void DownloadRunTest::closingDuringAFetchStopsIt()
{
    QUORW_REQUIRE_PG();
    QFETCH(bool, selectAll);
    DownloadWindowSetup setup;
    setup.download.sliceBytes = 256 << 10;
    // Customers, listed first, gets the large package, so its fetch can be caught partway through.
    DownloadWindow w(threeModules(QStringLiteral("Customers")), setup);
    // This build must survive the stopped fetch.
    w.programDirectory.write(QStringLiteral("Customers.exe"), "old build");
    w.selectRowOrAll(QStringLiteral("Customers"), selectAll);
    bool closeRequested = false;
    bool closedAtOnce = true;
    // The close is requested once part of Customers is in its temporary file and a download
    // session is live.
    w.seams.onPump = [&] {
        if (!closeRequested && w.programDirectory.temporaryFileSize(QStringLiteral("Customers.exe")) > 0
            && w.downloadBackend() != 0) {
            closeRequested = true;
            closedAtOnce = w.form().close();
        }
    };

    w.pressDownload();

    QVERIFY(closeRequested);
    QVERIFY(!closedAtOnce);
    // The old build is intact, and the partial temporary file is removed.
    QCOMPARE(w.programDirectory.read(QStringLiteral("Customers.exe")), QByteArray("old build"));
    QCOMPARE(w.programDirectory.temporaryFiles(), QStringList());
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Ledger.exe")));
    QVERIFY(!w.programDirectory.exists(QStringLiteral("Treasury.exe")));
    QCOMPARE(w.seams.messages, QStringList());
    QCOMPARE(w.seams.errors, QStringList());
    // It stopped where it was, not after fetching the rest.
    const QList<QByteArray> logLines = w.programDirectory.read(QStringLiteral("UpdateQUORw.log")).split('\n');
    QCOMPARE(logLines.size(), 2);
    const QJsonObject logged = QJsonDocument::fromJson(logLines[0]).object();
    // The entry names Customers, says the result failed, and counts fewer bytes than the full
    // package.
    QCOMPARE(logged.value("aplicatie").toString(), QStringLiteral("Customers"));
    QCOMPARE(logged.value("result").toString(), QStringLiteral("failed"));
    QVERIFY2(logged.value("bytes").toDouble() < largePackage().size(), logLines[0].constData());
    QCOMPARE(w.seams.log.back(), QStringLiteral("cursor:default"));
    QTRY_VERIFY(!w.form().isVisible());
    // PgQDownload tests false after the stopped run as well.
    QVERIFY(!w.form().PgQDownload);
}

void DownloadRunTest::closingDuringAPackageWaitEndsTheWait()
{
    QUORW_REQUIRE_PG();
    // The script polls for the file "go" 400 times at 0.05 s intervals, about 20 s at most, before
    // writing its marker.
    DownloadWindow w({{QStringLiteral("dll_quor"), QStringLiteral("2017-05-05 12:00:00"), kSelfExtractingUntilGo}});
    w.selectRow(QStringLiteral("dll_quor"));
    bool closeRequested = false;
    w.seams.onPump = [&] {
        // The close is requested once, as soon as a started package is running.
        if (!closeRequested && install::packageRunInProgress()) {
            closeRequested = true;
            w.form().close();
        }
    };

    w.pressDownload();

    // The run is over while the package still waits to be let go.
    QVERIFY(closeRequested);
    // The run no longer counts as in progress although the script is still waiting. The absent
    // marker shows the wait was ended rather than waited out.
    QVERIFY(!install::packageRunInProgress());
    QVERIFY(!w.programDirectory.exists(QStringLiteral("marker")));
    QCOMPARE(w.programDirectory.read(QStringLiteral("dll_quor.exe")), kSelfExtractingUntilGo);
    QTRY_VERIFY(!w.form().isVisible());
    // The package itself was left to finish its work.
    w.programDirectory.write(QStringLiteral("go"), "");
    QTRY_VERIFY_WITH_TIMEOUT(w.programDirectory.exists(QStringLiteral("marker")), 10000);
}

// QTEST_MAIN supplies main, which creates the application and runs the test slots. The moc include
// provides the Q_OBJECT code for the class defined in this file.
QTEST_MAIN(DownloadRunTest)
#include "tst_download_run.moc"
