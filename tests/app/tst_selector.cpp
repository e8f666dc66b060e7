// The module selector and the latest-versions button on the real window and
// a real server: which key each button lists, the marked button, the
// triggers, and a connection lost under a press.

#include "app/ListingCaptions.h"
#include "app/VersionsGrid.h"
#include "tests/app/CatalogueWindow.h"
#include "tests/support/PgTestDatabase.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QTest>

#include <libpq-fe.h>

#include <memory>

using namespace quorw;
using quorw::app::ScreenCursor;
using quorw::test::CatalogueWindow;
using quorw::test::PgTestDatabase;

namespace {

// One selector button: the object name it is found by, the caption it shows, and the key whose
// history it must list.
struct ExpectedButton {
    const char* objectName;
    const char* caption;
    const char* key;
};

// The selector as a user knows it, top to bottom.
const ExpectedButton kExpectedButtons[] = {
    {"RadioButton23", "Field Sales", "Field_sales"},
    {"RadioButton1", "Business Insight", "Insight"},
    {"RadioButton2", "Customers", "Customers"},
    {"RadioButton3", "Ledger", "Ledger"},
    {"RadioButton4", "Treasury", "Treasury"},
    {"RadioButton5", "Suppliers", "Suppliers"},
    {"RadioButton6", "Asset Register", "Assets"},
    {"RadioButton7", "Catalogs", "Catalogs"},
    {"RadioButton8", "Vehicle Fleet", "VehicleFleet"},
    {"RadioButton9", "Till", "Till"},
    {"RadioButton10", "Costing", "Costing"},
    {"RadioButton11", "Data Intake", "DataIntake"},
    {"RadioButton12", "Manufacturing", "Manufacturing"},
    {"RadioButton13", "Payroll", "Payroll"},
    {"RadioButton22", "Maintenance", "Maintenance"},
    {"RadioButton14", "Inventory", "Inventory"},
    {"RadioButton15", "Administration", "AdminKit"},
    {"RadioButton16", "Ledger Reports", "rpt_quor"},
    {"RadioButton17", "Payroll Reports", "rpt_pay"},
    {"RadioButton18", "Payroll Filings", "pay_fil"},
    {"RadioButton19", "Shared DLLs", "dll_quor"},
    {"RadioButton20", "Pg_dump", "pg_dump"},
    {"RadioButton21", "Pg_restore", "pg_restore"},
};

// The day is index + 1, zero-padded, so index 0 gives "2016-01-01 09:30:00" and the last of the 23
// buttons gives "2016-01-23 09:30:00". Each key gets its own times, which listedTimes can tell
// apart.
QString olderVersionOf(int index) { return QStringLiteral("2016-01-%1 09:30:00").arg(index + 1, 2, 10, QLatin1Char('0')); }
// Same scheme in February 2018; 23 buttons stay within February's days.
QString newerVersionOf(int index) { return QStringLiteral("2018-02-%1 17:45:30").arg(index + 1, 2, 10, QLatin1Char('0')); }

// Two versions of every key, the newer stored first; and rows under each
// caption and each upper-cased key, which only a wrong key would list.
void insertEveryKey(PgTestDatabase& db)
{
    int index = 0;
    for (const ExpectedButton& button : kExpectedButtons) {
        const QString key = QString::fromUtf8(button.key);
        db.insert(key, newerVersionOf(index), QStringLiteral("noua"), QByteArray("new"));
        db.insert(key, olderVersionOf(index), QStringLiteral("veche"), QByteArray("old"));
        // Decoys sit under the caption and the upper-cased key, at a time no real row has. A decoy
        // equal to the key is skipped, as for "Ledger", and none equals another button's key. A
        // correct listing therefore shows exactly the two real rows.
        for (const QString& decoy : {QString::fromUtf8(button.caption), key.toUpper()}) {
            if (decoy != key)
                db.insert(decoy, QStringLiteral("2020-01-01 00:00:00"), std::nullopt, QByteArray("x"));
        }
        ++index;
    }
}

// The caption names the key, not the button text, e.g. "Assets" under "Asset Register".
QString historyCaption(const QString& key) { return app::kHistoryCaptionPrefix + key; }

// What brings the focus or a check to a selector button, or only seems to.
enum class Gesture {
    ClickActiveWindow,
    ClickInactiveWindowNeverActivated,
    PressInactiveWindowActivatedBeforeRelease,
    ClickInactiveWindowActivatedAfter,
    ClickInactiveWindowActivatedBefore,
    // A cell is clicked first, so the checked button has lost the focus before the inactive-window
    // click.
    ClickInactiveWindowOnCheckedButtonFocusLeft,
    TabOntoCheckedButton,
    BacktabOntoCheckedButton,
    WindowActivatedAgain,
    // The button still has the focus from choose when the inactive window is clicked.
    ClickInactiveWindowOnFocusedButton,
    MessageBoxClosed,
};

} // namespace

// Lets QTest data columns and QFETCH hold Gesture values.
Q_DECLARE_METATYPE(Gesture)

class SelectorTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PgTestDatabase> everyKeyDb_;
    // Built in initTestCase on everyKeyDb_ and shared by everyButtonListsItsOwnKey and
    // exactlyTheLastChoiceIsMarked, so each row and test starts from the choice the one before
    // left. cleanupTestCase resets it before the database.
    std::unique_ptr<CatalogueWindow> everyKeyWindow_;

private slots:
    void initTestCase()
    {
        QUORW_REQUIRE_PG();
        everyKeyDb_ = std::make_unique<PgTestDatabase>();
        insertEveryKey(*everyKeyDb_);
        everyKeyWindow_ = std::make_unique<CatalogueWindow>(*everyKeyDb_);
    }

    void cleanupTestCase()
    {
        everyKeyWindow_.reset();
        everyKeyDb_.reset();
    }

    // One window for all rows: each choice starts from the one before.
    void everyButtonListsItsOwnKey_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("times");
        int index = 0;
        for (const ExpectedButton& b : kExpectedButtons) {
            // Each row is named after the button's caption.
            QTest::addRow("%s", b.caption) << QString::fromUtf8(b.objectName) << QString::fromUtf8(b.caption)
                                           << QString::fromUtf8(b.key)
                                           << QStringList{newerVersionOf(index), olderVersionOf(index)};
            ++index;
        }
    }

    void everyButtonListsItsOwnKey()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, caption);
        QFETCH(QString, key);
        QFETCH(QStringList, times);
        // Shared window: the previous row's button is still checked, so this choice must move both
        // the mark and the check.
        CatalogueWindow& w = *everyKeyWindow_;
        QRadioButton* button = w.selectorButton(objectName);
        QCOMPARE(button->text(), caption);

        // Snapshot of the cursor log, so the comparison below sees only this choice: one
        // hourglass, then back to default.
        const qsizetype cursorChanges = w.seams.cursorChanges.size();
        w.choose(button);

        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(key));
        // Two rows, both under the key: no decoy and no other key got in.
        QCOMPARE(w.listedKeys(), QStringList({key, key}));
        QCOMPARE(w.listedTimes(), times);
        QCOMPARE(w.gridColumn(0), QStringList({key, key}));
        // The record and the grid both start on the newest row.
        QCOMPARE(w.form().PgQVer.recNo(), 0);
        QCOMPARE(w.gridCurrentRow(), 0);
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{button});
        QVERIFY(w.everyButtonPlainOrMarked());
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{button});
        QCOMPARE(w.seams.cursorChanges.mid(cursorChanges), QList<ScreenCursor>({ScreenCursor::HourGlass, ScreenCursor::Default}));
    }

    // Sixty random steps over the 23 buttons and the latest-versions button; the fixed seed
    // repeats the same sequence on every run. After each step, the last chosen button (or none,
    // after latest versions) must be the only one marked and checked.
    void exactlyTheLastChoiceIsMarked()
    {
        CatalogueWindow& w = *everyKeyWindow_;
        QRandomGenerator random(20170308);
        QRadioButton* last = nullptr;
        for (int step = 0; step < 60; ++step) {
            // bounded(24) returns 0 to 23; 23 is one past the last button and selects the
            // latest-versions press.
            const int pick = random.bounded(int(std::size(kExpectedButtons)) + 1);
            if (pick == int(std::size(kExpectedButtons))) {
                w.pressLatestVersions();
                last = nullptr;
            } else {
                last = w.selectorButton(QString::fromUtf8(kExpectedButtons[pick].objectName));
                w.choose(last);
            }
            const QList<QRadioButton*> expected = last ? QList<QRadioButton*>{last} : QList<QRadioButton*>{};
            QCOMPARE(w.markedButtons(), expected);
            QCOMPARE(w.checkedButtons(), expected);
            QVERIFY(w.everyButtonPlainOrMarked());
        }
        QCOMPARE(w.seams.errors, QStringList());
    }

    void latestVersionsButtonClearsTheSelectorAndListsAgain_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("key");
        // The row names record which event runs each button's listing: becoming checked, or
        // entering.
        QTest::newRow("Maintenance, on becoming checked") << "RadioButton22" << "Maintenance";
        QTest::newRow("Asset Register, on entering") << "RadioButton6" << "Assets";
    }

    void latestVersionsButtonClearsTheSelectorAndListsAgain()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, key);
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        db.insert(key, QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        db.insert(key, QStringLiteral("2017-06-06 06:06:06"), std::nullopt, "c");
        CatalogueWindow w(db);
        QRadioButton* button = w.selectorButton(objectName);

        w.choose(button);
        QCOMPARE(w.listedKeys(), QStringList({key, key}));
        // Published after the history was listed, so it appears only if the latest-versions press
        // reads the table anew.
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2019-07-01 07:30:00"), std::nullopt, "d");
        const qsizetype cursorChanges = w.seams.cursorChanges.size();

        w.pressLatestVersions();
        QCOMPARE(w.form().GroupBox2->title(), app::kLatestVersionsCaption);
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{});
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{});
        QVERIFY(w.everyButtonPlainOrMarked());
        // The expected latest-versions order is by key: "Assets" sorts before "Ledger" and
        // "Maintenance" after it.
        const QStringList latestKeys = key < QStringLiteral("Ledger") ? QStringList{key, QStringLiteral("Ledger")}
                                                                      : QStringList{QStringLiteral("Ledger"), key};
        QCOMPARE(w.listedKeys(), latestKeys);
        QVERIFY(w.listedTimes().contains(QStringLiteral("2019-07-01 07:30:00")));
        QCOMPARE(w.form().PgQVer.recNo(), 0);
        // The latest-versions press adds no cursor change, unlike a selector choice.
        QCOMPARE(w.seams.cursorChanges.size(), cursorChanges);

        // Pressed again in the same view: read anew.
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2020-01-02 03:04:05"), std::nullopt, "e");
        w.pressLatestVersions();
        QVERIFY(w.listedTimes().contains(QStringLiteral("2020-01-02 03:04:05")));

        // The cleared button lists its history again when chosen.
        w.choose(button);
        QCOMPARE(w.listedKeys(), QStringList({key, key}));
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{button});
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(key));
        QCOMPARE(w.seams.errors, QStringList());
    }

    void choosingTheSameButtonAgainReloadsOnceItWasLeft_data()
    {
        QTest::addColumn<QString>("objectName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("leaveBy"); // what takes the focus or the check away
        QTest::newRow("Ledger, left for the grid") << "RadioButton3" << "Ledger" << "grid";
        QTest::newRow("Maintenance, left for the grid") << "RadioButton22" << "Maintenance" << "grid";
        QTest::newRow("Maintenance, left for another button") << "RadioButton22" << "Maintenance" << "Costing";
    }

    // A newer version is published after the first listing. Choosing the button again while it
    // keeps the focus and the check must not reload. Choosing it after leaving must reload, unless
    // the button never lost the check.
    void choosingTheSameButtonAgainReloadsOnceItWasLeft()
    {
        QFETCH(QString, objectName);
        QFETCH(QString, key);
        QFETCH(QString, leaveBy);
        PgTestDatabase db;
        db.insert(key, QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "a");
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        CatalogueWindow w(db);
        QRadioButton* button = w.selectorButton(objectName);

        w.choose(button);
        QCOMPARE(w.listedTimes(), QStringList({"2016-05-05 05:05:05"}));
        db.insert(key, QStringLiteral("2017-06-06 06:06:06"), std::nullopt, "c");

        // Still focused and checked: the press is no new choice.
        w.choose(button);
        QCOMPARE(w.listedTimes(), QStringList({"2016-05-05 05:05:05"}));

        if (leaveBy == QStringLiteral("grid"))
            w.clickCell(0, 0);
        else
            w.choose(QStringLiteral("RadioButton10"));
        w.choose(button);

        // Leaving for Costing takes the check away, so Maintenance reloads on becoming checked
        // again; Ledger reloads even when the grid took only its focus.
        const bool reloads = !(objectName == QStringLiteral("RadioButton22") && leaveBy == QStringLiteral("grid"));
        if (reloads) {
            QCOMPARE(w.listedTimes(), QStringList({"2017-06-06 06:06:06", "2016-05-05 05:05:05"}));
        } else {
            // RadioButton22 runs on becoming checked, and it never stopped being so.
            QCOMPARE(w.listedTimes(), QStringList({"2016-05-05 05:05:05"}));
        }
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{button});
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(key));
        QCOMPARE(w.seams.errors, QStringList());
    }

    // A gesture either shows the button's history, read anew, once; or leaves
    // the listing as it was. Costing starts unchosen; Ledger's history is shown
    // first and a newer version of it published, which only a reload lists.
    void enteringAButton_data()
    {
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QString>("key");
        // versions is how many rows the listing holds afterwards, 2 only when the newer Ledger
        // version was read; handlerRuns is how many hourglasses the gesture caused, one per
        // listing run.
        QTest::addColumn<int>("versions");
        QTest::addColumn<int>("handlerRuns");

        using enum Gesture;
        QTest::newRow("active window, click") << ClickActiveWindow << "Costing" << 1 << 1;
        QTest::newRow("inactive window, click; never activated")
            << ClickInactiveWindowNeverActivated << "Costing" << 1 << 1;
        QTest::newRow("inactive window, press; activated; release")
            << PressInactiveWindowActivatedBeforeRelease << "Costing" << 1 << 1;
        QTest::newRow("inactive window, click; then activated")
            << ClickInactiveWindowActivatedAfter << "Costing" << 1 << 1;
        QTest::newRow("inactive window, activated; then click")
            << ClickInactiveWindowActivatedBefore << "Costing" << 1 << 1;
        // These Ledger rows expect two versions although Ledger was already checked, because the
        // focus had left it.
        QTest::newRow("inactive window, click on the checked button the focus had left")
            << ClickInactiveWindowOnCheckedButtonFocusLeft << "Ledger" << 2 << 1;
        QTest::newRow("Tab onto the checked button") << TabOntoCheckedButton << "Ledger" << 2 << 1;
        QTest::newRow("Backtab onto the checked button") << BacktabOntoCheckedButton << "Ledger" << 2 << 1;
        // The last three rows give the focus back to a button that never lost it, so nothing runs
        // and the single old row remains.
        QTest::newRow("window activated again") << WindowActivatedAgain << "Ledger" << 1 << 0;
        QTest::newRow("inactive window, click on the focused button")
            << ClickInactiveWindowOnFocusedButton << "Ledger" << 1 << 0;
        QTest::newRow("a message box closed") << MessageBoxClosed << "Ledger" << 1 << 0;
    }

    void enteringAButton()
    {
        QFETCH(Gesture, gesture);
        QFETCH(QString, key);
        QFETCH(int, versions);
        QFETCH(int, handlerRuns);
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "a");
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-06-06 06:06:06"), std::nullopt, "b");
        CatalogueWindow w(db);
        TForm1& form = w.form();
        QRadioButton* button = w.selectorButton(key == QStringLiteral("Ledger") ? QStringLiteral("RadioButton3")
                                                                               : QStringLiteral("RadioButton10"));
        // Ledger is listed first and a newer version is published afterwards, so only a reload
        // shows two rows; Costing starts unchosen with one version.
        if (key == QStringLiteral("Ledger")) {
            w.choose(button);
            QCOMPARE(w.listedKeys(), QStringList{key});
            db.insert(key, QStringLiteral("2017-07-07 07:07:07"), std::nullopt, "c");
        }
        // windowPress and windowRelease both aim at this point on the button's indicator.
        const QPoint at = CatalogueWindow::indicatorOf(button);
        auto click = [&] {
            w.windowPress(button, at);
            w.windowRelease(button, at);
        };
        // Snapshot, so only this gesture's hourglasses are counted.
        const qsizetype cursorChanges = w.seams.cursorChanges.size();

        using enum Gesture;
        switch (gesture) {
        case ClickActiveWindow:
            click();
            break;
        case ClickInactiveWindowNeverActivated:
            QVERIFY(w.deactivate());
            click();
            // Confirms the click alone did not activate the window.
            QVERIFY(!form.isActiveWindow());
            break;
        case PressInactiveWindowActivatedBeforeRelease:
            QVERIFY(w.deactivate());
            w.windowPress(button, at);
            QVERIFY(w.activate());
            w.windowRelease(button, at);
            break;
        case ClickInactiveWindowOnCheckedButtonFocusLeft:
            // Moves the focus to the grid first, then falls through to the same deactivate, click,
            // activate sequence as the next two cases.
            w.clickCell(0, 0);
            [[fallthrough]];
        case ClickInactiveWindowActivatedAfter:
        // For ClickInactiveWindowOnFocusedButton, Ledger keeps the focus from choose, so the same
        // sequence must run no listing.
        case ClickInactiveWindowOnFocusedButton:
            QVERIFY(w.deactivate());
            click();
            QVERIFY(w.activate());
            break;
        case ClickInactiveWindowActivatedBefore:
            QVERIFY(w.deactivate());
            QVERIFY(w.activate());
            click();
            break;
        case TabOntoCheckedButton:
            // Starting from CheckBox1, Tab must land on the checked Ledger button.
            form.CheckBox1->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(form.CheckBox1, Qt::Key_Tab);
            break;
        case BacktabOntoCheckedButton:
            w.clickCell(0, 0);
            // From the grid, Backtab must land on the checked Ledger button.
            QTest::keyClick(form.cxGrid1, Qt::Key_Backtab, Qt::ShiftModifier);
            break;
        case WindowActivatedAgain:
            QVERIFY(w.deactivate());
            QVERIFY(w.activate());
            break;
        case MessageBoxClosed: {
            // A message box owned by the form takes activation. Once it is accepted the form is
            // active again, and its focused button must not reload.
            QMessageBox box(QMessageBox::NoIcon, QStringLiteral("UpdateQUORw"), QStringLiteral("Mesaj"),
                            QMessageBox::Ok, &form);
            box.open();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            box.accept();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            break;
        }
        }

        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.seams.cursorChanges.mid(cursorChanges).count(ScreenCursor::HourGlass), handlerRuns);
        QCOMPARE(form.GroupBox2->title(), historyCaption(key));
        // QStringList(versions, key) holds versions copies of key.
        QCOMPARE(w.listedKeys(), QStringList(versions, key));
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{button});
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{button});
        // Every gesture must end with the focus on the button.
        QCOMPARE(form.focusWidget(), button);
    }

    // Down from Ledger checks and lists Treasury, the next button, and Up goes back, so arrow keys
    // count as a choice.
    void arrowKeysChooseTheNextButton()
    {
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        db.insert(QStringLiteral("Treasury"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        CatalogueWindow w(db);
        QRadioButton* ledger = w.selectorButton(QStringLiteral("RadioButton3"));
        QRadioButton* treasury = w.selectorButton(QStringLiteral("RadioButton4"));
        w.choose(ledger);

        QTest::keyClick(ledger, Qt::Key_Down);

        QCOMPARE(w.listedKeys(), QStringList({"Treasury"}));
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{treasury});
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{treasury});
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(QStringLiteral("Treasury")));

        QTest::keyClick(treasury, Qt::Key_Up);
        QCOMPARE(w.listedKeys(), QStringList({"Ledger"}));
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{ledger});
    }

    // Till has no versions: the query is still open with zero rows, the grid has no current row,
    // and the caption and mark still move to Till without error.
    void keyWithoutVersionsGivesAnEmptyHistory()
    {
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        CatalogueWindow w(db);
        QRadioButton* till = w.selectorButton(QStringLiteral("RadioButton9"));

        w.choose(QStringLiteral("RadioButton3"));
        w.choose(till);

        QCOMPARE(w.form().GroupBox2->title(), historyCaption(QStringLiteral("Till")));
        QVERIFY(w.form().PgQVer.active());
        QCOMPARE(w.form().cxGrid1->model()->rowCount(), 0);
        QCOMPARE(w.gridCurrentRow(), -1);
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{till});
        QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
        QCOMPARE(w.seams.errors, QStringList());
    }

    // A session the server (or a NAT, a VPN) dropped while the window stood
    // idle: each listing press gets a new one and the user notices nothing.
    void droppedIdleConnectionIsReconnectedSilently()
    {
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        CatalogueWindow w(db);
        auto backendPid = [&] { return PQbackendPID(w.form().PgConnQuor_Gen.handle()); };
        const int firstPid = backendPid();

        QVERIFY(db.terminateBackends() >= 1);
        w.choose(QStringLiteral("RadioButton3"));
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(QStringLiteral("Ledger")));
        QCOMPARE(w.listedKeys(), QStringList({"Ledger"}));
        const int secondPid = backendPid();
        QVERIFY(secondPid != firstPid);

        QVERIFY(db.terminateBackends() >= 1);
        w.pressLatestVersions();
        QCOMPARE(w.listedKeys(), QStringList({"Costing", "Ledger"}));
        QVERIFY(backendPid() != secondPid);

        QCOMPARE(w.seams.errors, QStringList());
        QCOMPARE(w.seams.messages, QStringList());
        QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
    }

    // With the server refusing sessions, the choice's query and its reconnect both fail; exactly
    // one error is reported and the cursor returns to default.
    void lostConnectionDuringASelectorPress()
    {
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        CatalogueWindow w(db);
        QRadioButton* ledger = w.selectorButton(QStringLiteral("RadioButton3"));
        // The catalogue stays down: the one reconnect fails too.
        db.acceptConnections(false);
        QVERIFY(db.terminateBackends() >= 1);

        w.choose(ledger);

        QCOMPARE(w.seams.errors.size(), 1);
        const QString error = w.seams.errors.front();
        QVERIFY2(error.contains(QStringLiteral("is not currently accepting connections")), qPrintable(error));
        // The error text must end with a full stop.
        QVERIFY(error.endsWith(u'.'));
        QVERIFY(w.seams.cursorChanges.contains(ScreenCursor::HourGlass));
        QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
        // What ran before the failed open stays: the new mark and caption, no rows.
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{ledger});
        QCOMPARE(w.form().GroupBox2->title(), historyCaption(QStringLiteral("Ledger")));
        QCOMPARE(w.form().cxGrid1->model()->rowCount(), 0);

        db.acceptConnections(true);
        // Costing is chosen before Ledger again, because choosing a button that still has the
        // focus and the check runs no new listing.
        w.choose(QStringLiteral("RadioButton10"));
        QCOMPARE(w.listedKeys(), QStringList({"Costing"}));
        w.choose(ledger);
        QCOMPARE(w.listedKeys(), QStringList({"Ledger"}));
        // The recovered presses add no error.
        QCOMPARE(w.seams.errors.size(), 1);
        QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
    }

    // The latest-versions caption and the cleared selector must remain after the failed read, over
    // an empty grid.
    void lostConnectionDuringTheLatestVersionsPress()
    {
        PgTestDatabase db;
        db.insert(QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), std::nullopt, "a");
        db.insert(QStringLiteral("Costing"), QStringLiteral("2016-05-05 05:05:05"), std::nullopt, "b");
        CatalogueWindow w(db);
        w.choose(QStringLiteral("RadioButton3"));
        db.acceptConnections(false);
        QVERIFY(db.terminateBackends() >= 1);

        w.pressLatestVersions();

        QCOMPARE(w.seams.errors.size(), 1);
        const QString error = w.seams.errors.front();
        QVERIFY2(error.contains(QStringLiteral("is not currently accepting connections")), qPrintable(error));
        QCOMPARE(w.seams.shownCursor, ScreenCursor::Default);
        QCOMPARE(w.form().GroupBox2->title(), app::kLatestVersionsCaption);
        QCOMPARE(w.checkedButtons(), QList<QRadioButton*>{});
        QCOMPARE(w.markedButtons(), QList<QRadioButton*>{});
        QCOMPARE(w.form().cxGrid1->model()->rowCount(), 0);

        db.acceptConnections(true);
        // Once sessions are accepted again, the same press lists both keys with no new error.
        w.pressLatestVersions();
        QCOMPARE(w.listedKeys(), QStringList({"Costing", "Ledger"}));
        QCOMPARE(w.seams.errors.size(), 1);
    }
};

QTEST_MAIN(SelectorTest)
#include "tst_selector.moc"
