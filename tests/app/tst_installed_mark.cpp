// Which listed row is the version installed in the program directory: the
// mark in the grid's row indicator, its tooltip and what a screen reader
// reads, on the real window after real installs.

#include "app/RowIndicatorHeader.h"
#include "app/VersionsGrid.h"
#include "app/WindowColours.h"
#include "tests/app/DownloadWindow.h"
#include "tests/support/PgTestDatabase.h"

#include "install/InstalledVersions.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

using namespace quorw;
using quorw::test::DownloadWindow;
using quorw::test::PgTestDatabase;
using quorw::test::Version;

namespace {

const QString kInstalled = QStringLiteral("Instalat");

const QString kLedgerOld = QStringLiteral("2016-03-08 10:15:30");
const QString kLedgerNew = QStringLiteral("2017-03-08 10:15:30.123456");

QList<Version> versions()
{
    return {{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "customers"},
            {QStringLiteral("Ledger"), kLedgerOld, "old ledger"},
            {QStringLiteral("Ledger"), kLedgerNew, "ledger"}};
}

// What the user sees and hears of one grid row: whether the indicator is
// painted as installed, the tooltips, and the accessible descriptions. The
// row counts as marked only when all of them say so; `mixed` names a row
// where they disagree.
struct Marks {
    QList<int> rows;
    QStringList mixed;
};

Marks marksOf(TForm1& form)
{
    app::VersionsGrid* grid = form.cxGrid1;
    app::RowIndicatorHeader* indicator = grid->rowIndicator();
    const QAbstractItemModel* model = grid->model();
    const QImage painted = indicator->viewport()->grab().toImage();
    // The offscreen platform has no accessibility bridge, so nothing tells
    // the grid's accessible table that the listing was reloaded; a screen
    // reader's bridge does. A new one reads the rows as they are now.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(grid)));
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    Marks marks;
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList says;
        const QPoint inSection(1, indicator->sectionViewportPosition(row) + 2);
        says << (painted.pixelColor(inSection) == app::grid_style::kInstalledMark ? kInstalled : QString());
        says << model->headerData(row, Qt::Vertical, Qt::ToolTipRole).toString();
        says << model->headerData(row, Qt::Vertical, Qt::AccessibleDescriptionRole).toString();
        for (int column = 0; column < model->columnCount(); ++column) {
            says << model->index(row, column).data(Qt::ToolTipRole).toString();
            QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
            says << (cell ? cell->text(QAccessible::Description) : QStringLiteral("<no cell>"));
        }
        if (says.count(kInstalled) == says.size())
            marks.rows << row;
        else if (says.count(kInstalled) > 0)
            marks.mixed << QStringLiteral("row %1: %2").arg(row).arg(says.join('|'));
    }
    return marks;
}

QString toolTipAt(QWidget* viewport, QPoint pos)
{
    QToolTip::hideText(); // goes after a short delay
    if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000))
        return QStringLiteral("<the previous tooltip stayed>");
    QHelpEvent help(QEvent::ToolTip, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

} // namespace

class InstalledMarkTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QUORW_REQUIRE_PG(); }

    // The mark moves with each install and with each listing, and names the
    // exact version, microseconds included.
    void markFollowsTheInstalls()
    {
        DownloadWindow w(versions());
        QCOMPARE(w.listedKeys(), (QStringList{"Customers", "Ledger"}));
        QCOMPARE(marksOf(w.form()).rows, QList<int>{});

        // The older Ledger, from its history (newest first).
        w.showHistory(QStringLiteral("Ledger"));
        w.form().PgQVer.setRecNo(1);
        w.pressDownload();
        QCOMPARE(w.programDirectory.read(QStringLiteral("Ledger.exe")), QByteArray("old ledger"));
        Marks marks = marksOf(w.form());
        QVERIFY2(marks.mixed.isEmpty(), qPrintable(marks.mixed.join(" / ")));
        QCOMPARE(marks.rows, QList<int>{1});

        // A user pointing at the row sees the tooltip, on the indicator and on the cells.
        app::VersionsGrid* grid = w.form().cxGrid1;
        const int indicatorY = grid->rowIndicator()->sectionViewportPosition(1) + 5;
        QCOMPARE(toolTipAt(grid->rowIndicator()->viewport(), QPoint(4, indicatorY)), kInstalled);
        QCOMPARE(toolTipAt(grid->viewport(), grid->visualRect(grid->model()->index(1, 0)).center()), kInstalled);
        QCOMPARE(toolTipAt(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center()), QString());

        // The latest versions list a Ledger newer than the one installed.
        QTest::mouseClick(w.form().cxButton2, Qt::LeftButton);
        QCOMPARE(w.listedKeys(), (QStringList{"Customers", "Ledger"}));
        QCOMPARE(marksOf(w.form()).rows, QList<int>{});

        // Installing it, and then Customers, marks both rows.
        w.selectRow(QStringLiteral("Ledger"));
        w.pressDownload();
        QCOMPARE(marksOf(w.form()).rows, QList<int>{1});
        w.selectRow(QStringLiteral("Customers"));
        w.pressDownload();
        marks = marksOf(w.form());
        QVERIFY2(marks.mixed.isEmpty(), qPrintable(marks.mixed.join(" / ")));
        QCOMPARE(marks.rows, (QList<int>{0, 1}));
        QCOMPARE(w.seams.errors, QStringList());

        w.showHistory(QStringLiteral("Ledger"));
        QCOMPARE(marksOf(w.form()).rows, QList<int>{0});
    }

    void recordAtStart_data()
    {
        QTest::addColumn<QByteArray>("record"); // UpdateQUORw.installed as the window finds it
        QTest::addColumn<bool>("directory");    // a folder in its place
        QTest::addColumn<QList<int>>("marked");

        const QByteArray valid = "UpdateQUORw installed versions 1\n"
                                 "Ledger\t2017-03-08 10:15:30.123456\t\n"
                                 "end\n";
        QTest::newRow("none") << QByteArray() << false << QList<int>{};
        QTest::newRow("left by an earlier run") << valid << false << QList<int>{1};
        QTest::newRow("another timestamp of the key")
            << QByteArray(valid).replace(".123456", ".123457") << false << QList<int>{};
        QTest::newRow("cut short") << valid.chopped(4) << false << QList<int>{};
        QTest::newRow("not a record") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10) << false << QList<int>{};
        QTest::newRow("a folder in its place") << QByteArray() << true << QList<int>{};
    }

    // What the record says at start, read when the first listing opens; one
    // that cannot be read marks nothing and troubles nobody.
    void recordAtStart()
    {
        QFETCH(QByteArray, record);
        QFETCH(bool, directory);
        QFETCH(QList<int>, marked);

        const QString recordName = QString::fromUtf8(install::kInstalledVersionsFileName.data(),
                                                     qsizetype(install::kInstalledVersionsFileName.size()));
        test::DownloadWindowSetup setup;
        // Before the window starts, in its program directory (the current one by then).
        setup.seed = [&](PgTestDatabase&) {
            if (directory) {
                QVERIFY(QDir::current().mkdir(recordName));
            } else if (!record.isEmpty()) {
                QFile file(recordName);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(record) == record.size());
            }
        };
        DownloadWindow w(versions(), setup);

        const Marks marks = marksOf(w.form());
        QVERIFY2(marks.mixed.isEmpty(), qPrintable(marks.mixed.join(" / ")));
        QCOMPARE(marks.rows, marked);
        QCOMPARE(w.seams.messages, QStringList());
        QCOMPARE(w.seams.errors, QStringList());

        // An install records anew over whatever was there.
        if (!directory) {
            w.selectRow(QStringLiteral("Customers"));
            w.pressDownload();
            QCOMPARE(w.seams.errors, QStringList());
            QVERIFY(marksOf(w.form()).rows.contains(0));
        }
    }
};

QTEST_MAIN(InstalledMarkTest)
#include "tst_installed_mark.moc"
