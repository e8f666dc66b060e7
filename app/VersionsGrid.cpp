/*
 * Sets up a QTableView for whole-row, single selection with no editing or sorting, fixed row and
 * header heights, the grid's colours, and an InfoButtonDelegate on the info column. A left press
 * on an info cell marks it pressed in the delegate, and pressed_ remembers the cell. The release
 * clears the mark and emits cellClicked, then infoButtonClicked, only if it lands on the pressed
 * cell. Enter or Space on an info cell emits infoButtonClicked too. currentChanged feeds the
 * current row to the row indicator.
 */
#include "app/VersionsGrid.h"

#include "app/InfoButtonDelegate.h"
#include "app/RowIndicatorHeader.h"
#include "app/WindowColours.h"
#include "app/WindowFont.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace quorw::app {
namespace {

// Widths of the first three columns, applied each time a model is set; any further columns keep
// the default width.
constexpr int kColumnWidths[] = {139, 177, 108};

QString headerStyleSheet()
{
    // The header's cell borders use the header colour darkened by darker(140).
    return QStringLiteral("QHeaderView::section { background-color: %1; color: %2;"
                          " border: none; border-right: 1px solid %3; border-bottom: 1px solid %3;"
                          " padding-left: 3px; }")
        .arg(grid_style::kHeader.name(), grid_style::kHeaderText.name(),
             grid_style::kHeader.darker(140).name());
}

} // namespace

VersionsGrid::VersionsGrid(QWidget* parent)
    : QTableView(parent),
      rowIndicator_(new RowIndicatorHeader(this)),
      infoButtons_(new InfoButtonDelegate(this))
{
    // The row indicator replaces the vertical header. With both the default and the minimum
    // section size at kRowHeight, rows are 19 px and cannot be made shorter.
    setVerticalHeader(rowIndicator_);
    rowIndicator_->setDefaultSectionSize(kRowHeight);
    rowIndicator_->setMinimumSectionSize(kRowHeight);

    setFont(gridFont());
    horizontalHeader()->setFont(gridHeaderFont());
    horizontalHeader()->setStyleSheet(headerStyleSheet());
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // The header is kRowHeight + 1, so 20 px.
    horizontalHeader()->setFixedHeight(kRowHeight + 1);
    setStyleSheet(QStringLiteral("QTableCornerButton::section { background-color: %1; border: none; }")
                      .arg(grid_style::kHeader.name()));
    setCornerButtonEnabled(false);

    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    // The delegate is installed only on the info column; the other columns keep the view's default
    // delegate.
    setItemDelegateForColumn(kInfoColumn, infoButtons_);

    QPalette colours = palette();
    // Cells are drawn on the palette's button colour instead of the usual base colour.
    colours.setColor(QPalette::Base, colours.color(QPalette::Button));
    colours.setColor(QPalette::Text, grid_style::kText);
    // While the grid lacks focus, the selected row is drawn in kInactiveSelection with black text.
    colours.setColor(QPalette::Inactive, QPalette::Highlight, grid_style::kInactiveSelection);
    colours.setColor(QPalette::Inactive, QPalette::HighlightedText, grid_style::kText);
    setPalette(colours);
}

// The column widths are applied only after the base class has taken the model.
void VersionsGrid::setModel(QAbstractItemModel* model)
{
    QTableView::setModel(model);
    for (int column = 0; column < int(std::size(kColumnWidths)); ++column)
        setColumnWidth(column, kColumnWidths[column]);
}

void VersionsGrid::showCurrentRow(int row)
{
    if (!model() || !selectionModel())
        return;
    // Any row out of range, -1 included, clears the selection model. That also clears the current
    // index, so currentChanged sets the row indicator to -1.
    if (row < 0 || row >= model()->rowCount()) {
        selectionModel()->clear();
        return;
    }
    // Keeps the column of the current cell, or column 0 when there is no current cell.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex cell = model()->index(row, column);
    // When the row is already current and selected, nothing is set or scrolled, so no selection
    // signals are emitted again.
    if (cell == currentIndex() && selectionModel()->isRowSelected(row, {}))
        return;
    selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect
                                                | QItemSelectionModel::Rows);
    scrollTo(cell);
}

void VersionsGrid::mousePressEvent(QMouseEvent* event)
{
    // pressed_ is persistent, so it follows its row if the model changes between press and
    // release.
    pressed_ = indexAt(event->position().toPoint());
    // Only a left press on an info cell gives the button its pressed look, repainting just that
    // cell.
    if (pressed_.isValid() && pressed_.column() == kInfoColumn && event->button() == Qt::LeftButton) {
        infoButtons_->setPressedCell(pressed_);
        viewport()->update(visualRect(pressed_));
    }
    QTableView::mousePressEvent(event);
}

void VersionsGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class handles the release, and with it the selection, before any signal is emitted.
    QTableView::mouseReleaseEvent(event);
    const QModelIndex released = indexAt(event->position().toPoint());
    const QModelIndex pressed = pressed_;
    // pressed_ is cleared before any early return, so the next press starts fresh.
    pressed_ = QPersistentModelIndex();
    const bool buttonWasDown = infoButtons_->pressedCell().isValid();
    if (buttonWasDown) {
        // The pressed look is undone on every release, even one that lands off the cell.
        viewport()->update(visualRect(infoButtons_->pressedCell()));
        infoButtons_->setPressedCell({});
    }
    // For example, pressing on row 3's info cell and releasing on row 4 emits nothing, though the
    // button has already been drawn unpressed.
    if (!released.isValid() || released != pressed)
        return;
    emit cellClicked(released, event->button(), event->modifiers());
    // infoButtonClicked follows cellClicked, and only for a left release on the info cell that was
    // pressed with the left button.
    if (buttonWasDown && released.column() == kInfoColumn && event->button() == Qt::LeftButton)
        emit infoButtonClicked(released);
}

void VersionsGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex cell = currentIndex();
    const bool pressKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter
                          || event->key() == Qt::Key_Space;
    if (pressKey && cell.isValid() && cell.column() == kInfoColumn
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // The key is accepted and not passed on, so the base view does not act on it as well.
        event->accept();
        emit infoButtonClicked(cell);
        return;
    }
    QTableView::keyPressEvent(event);
}

void VersionsGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // -1 marks no row when the current index becomes invalid.
    rowIndicator_->setMarkedRow(current.isValid() ? current.row() : -1);
}

} // namespace quorw::app
