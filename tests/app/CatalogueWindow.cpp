/*
 * Drives the real TForm1 for tests. One SeamRecorder stands in for the window's message boxes,
 * cursor and event pump, and the constructor makes the window shown and active before any test
 * step. Gestures go in as QTest mouse events at computed points. Readers report the listing's
 * server text, the painted grid, and each selector button's check and font state. Every button
 * reader walks the buttons through the pointer-to-member table kSelectorRows.
 */
#include "tests/app/CatalogueWindow.h"

#include "app/SelectorTable.h"
#include "app/VersionsGrid.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace quorw::test {

void SeamRecorder::ShowMessage(const QString& text)
{
    // Logged before onMessage runs, so anything the hook adds to log comes after this entry.
    log << QStringLiteral("message:") + text;
    messages << text;
    if (onMessage)
        onMessage(text);
}

void SeamRecorder::showError(const QString& text)
{
    log << QStringLiteral("error:") + text;
    errors << text;
}

void SeamRecorder::setCursor(app::ScreenCursor cursor)
{
    shownCursor = cursor;
    cursorChanges << cursor;
    log << (cursor == app::ScreenCursor::HourGlass ? QStringLiteral("cursor:hourglass")
                                                   : QStringLiteral("cursor:default"));
}

void SeamRecorder::ProcessMessages()
{
    // The count and the hook run before processEvents, so onPump sees the state as it was when the
    // window asked to pump.
    ++pumps;
    if (onPump)
        onPump();
    QCoreApplication::processEvents();
}

// The lambda holds its settings by value, built once from the database and the keys, and returns a
// copy on every call.
CatalogueWindow::CatalogueWindow(const PgTestDatabase& db, WindowSetup setup)
    : form_(std::make_unique<TForm1>(
          app::UiSeams{seams, seams, seams},
          [settings = catalogue::UpdaterSettings{db.settings(), std::move(setup.publicKeys)}] { return settings; }))
{
    form_->setDownloadOptions(std::move(setup.download));
    form_->show();
    // Without activation, focus changes raise no FocusIn, so the test program ends rather than run
    // with a window that cannot receive them.
    if (!activate())
        qFatal("the window did not become active; focus events would not arrive");
}

CatalogueWindow::~CatalogueWindow() = default;

QRadioButton* CatalogueWindow::selectorButton(const QString& objectName)
{
    auto* button = form_->GroupBox1->findChild<QRadioButton*>(objectName);
    if (!button)
        qFatal("no selector button %s", qPrintable(objectName));
    return button;
}

QPoint CatalogueWindow::indicatorOf(const QRadioButton* button)
{
    // The indicator sits at the left edge; the middle of a wide button with a
    // short caption is outside what a click checks.
    return {6, button->height() / 2};
}

void CatalogueWindow::choose(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, indicatorOf(button));
}

bool CatalogueWindow::deactivate()
{
    if (!otherWindow_) {
        // The other window is made on the first call and reused after that.
        otherWindow_ = std::make_unique<QWidget>();
        otherWindow_->setWindowTitle(QStringLiteral("another program"));
        otherWindow_->resize(200, 100);
    }
    otherWindow_->show();
    otherWindow_->activateWindow();
    // Both must hold: the other window became active, and the form no longer reports itself
    // active.
    return QTest::qWaitForWindowActive(otherWindow_.get()) && !form_->isActiveWindow();
}

bool CatalogueWindow::activate()
{
    form_->activateWindow();
    return QTest::qWaitForWindowActive(form_.get());
}

void CatalogueWindow::windowPress(QWidget* control, QPoint pos)
{
    // Sent to the form's QWindow rather than to the control, so Qt finds the widget under the
    // point as it does for real input. The point is mapped from the control's coordinates into the
    // form's.
    QTest::mousePress(form_->windowHandle(), Qt::LeftButton, {}, control->mapTo(form_.get(), pos));
}

void CatalogueWindow::windowRelease(QWidget* control, QPoint pos)
{
    QTest::mouseRelease(form_->windowHandle(), Qt::LeftButton, {}, control->mapTo(form_.get(), pos));
}

void CatalogueWindow::choose(const QString& objectName) { choose(selectorButton(objectName)); }

void CatalogueWindow::pressLatestVersions() { QTest::mouseClick(form_->cxButton2, Qt::LeftButton); }

void CatalogueWindow::pressInfo(int row) { clickCell(row, app::VersionsGrid::kInfoColumn); }

void CatalogueWindow::clickCell(int row, int column)
{
    app::VersionsGrid* grid = form_->cxGrid1;
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    // visualRect gives an invalid rectangle for an index the view cannot place, and that ends the
    // test program.
    if (!cell.isValid())
        qFatal("grid row %d column %d is not on screen", row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

void CatalogueWindow::clickNotesPanel()
{
    QTest::mouseClick(form_->cxMemo1->viewport(), Qt::LeftButton, {}, QPoint(40, 40));
}

namespace {

// One column of the listing, in listing order (the server's text).
QStringList listedValues(const catalogue::PgQuery& listing, const QString& column)
{
    QStringList out;
    // text gives each row's raw bytes for the column, which are decoded as UTF-8.
    const int index = listing.columnIndex(column);
    for (int r = 0; r < listing.recordCount(); ++r)
        out << QString::fromUtf8(listing.result().text(r, index));
    return out;
}

} // namespace

QStringList CatalogueWindow::listedKeys() const { return listedValues(form_->PgQVer, QStringLiteral("aplicatie")); }

QStringList CatalogueWindow::listedTimes() const { return listedValues(form_->PgQVer, QStringLiteral("data_ver")); }

QStringList CatalogueWindow::gridColumn(int column) const
{
    QStringList out;
    const QAbstractItemModel* model = form_->cxGrid1->model();
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->index(r, column).data().toString();
    return out;
}

int CatalogueWindow::gridCurrentRow() const
{
    const QModelIndex current = form_->cxGrid1->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QList<QRadioButton*> CatalogueWindow::markedButtons() const
{
    QList<QRadioButton*> out;
    for (const app::SelectorRow& row : app::kSelectorRows) {
        // row.button is a pointer to a TForm1 member, applied here to the form.
        QRadioButton* button = form_.get()->*row.button;
        if (button->font().bold() && button->font().underline())
            out << button;
    }
    return out;
}

bool CatalogueWindow::everyButtonPlainOrMarked() const
{
    for (const app::SelectorRow& row : app::kSelectorRows) {
        const QFont font = (form_.get()->*row.button)->font();
        // A font counts as plain or marked only when it is bold with no italic or strike-out.
        // Underline may be on or off.
        if (!font.bold() || font.italic() || font.strikeOut())
            return false;
    }
    return true;
}

QList<QRadioButton*> CatalogueWindow::checkedButtons() const
{
    QList<QRadioButton*> out;
    for (const app::SelectorRow& row : app::kSelectorRows) {
        if ((form_.get()->*row.button)->isChecked())
            out << form_.get()->*row.button;
    }
    return out;
}

QList<QRadioButton*> CatalogueWindow::checkedOrMarkedButtons() const
{
    QList<QRadioButton*> out;
    for (const app::SelectorRow& row : app::kSelectorRows) {
        QRadioButton* button = form_.get()->*row.button;
        // Underline alone is enough here, bold or not.
        if (button->isChecked() || button->font().underline())
            out << button;
    }
    return out;
}

} // namespace quorw::test
