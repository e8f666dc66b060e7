/*
 * Paints the grid's vertical header as a fixed-width row indicator that cannot be clicked. Each
 * section asks the model for kInstalledRole and compares its index with markedRow_, which the grid
 * sets, to choose the face colour, a triangle for the current row or a tick for an installed one.
 */
#include "app/RowIndicatorHeader.h"

#include "app/WindowColours.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>

namespace quorw::app {

RowIndicatorHeader::RowIndicatorHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(false);
    setHighlightSections(false);
    setFixedWidth(kWidth);
}

QSize RowIndicatorHeader::sizeHint() const
{
    // The width stays at kWidth; only the height comes from the base class.
    return {kWidth, QHeaderView::sizeHint().height()};
}

void RowIndicatorHeader::setMarkedRow(int row)
{
    // An unchanged row costs no repaint.
    if (row == markedRow_)
        return;
    markedRow_ = row;
    // The whole viewport is repainted because both the old and the new marked sections change.
    viewport()->update();
}

void RowIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // Without a model, no section is installed.
    const bool installed = model() && model()->headerData(logicalIndex, Qt::Vertical, kInstalledRole).toBool();
    const bool current = logicalIndex == markedRow_;
    painter->save();
    painter->fillRect(rect, installed ? grid_style::kInstalledMark : grid_style::kRowIndicator);
    // Every section gets right and bottom border lines in a darker indicator colour, whatever its
    // state.
    painter->setPen(grid_style::kRowIndicator.darker(150));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->setRenderHint(QPainter::Antialiasing);
    const QPoint c = rect.center();
    const QColor markColour = installed ? grid_style::kInstalledMarkText : grid_style::kText;
    // Current wins over installed: an installed current row shows the triangle in the installed
    // mark colour, not the tick.
    if (current) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(markColour);
        // A triangle pointing right, 4 wide and 8 tall: a centre of (6,10) gives the points (4,6),
        // (8,10) and (4,14).
        painter->drawPolygon(QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                                       QPoint(c.x() - 2, c.y() + 4)}));
    } else if (installed) {
        painter->setPen(QPen(markColour, 1.6));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(QPolygon({QPoint(c.x() - 3, c.y()), QPoint(c.x() - 1, c.y() + 3),
                                        QPoint(c.x() + 3, c.y() - 3)}));
    }
    painter->restore();
}

} // namespace quorw::app
