#include "RowIndicatorHeader.h"

#include "WindowColours.h"

#include <QPainter>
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
    return {kWidth, QHeaderView::sizeHint().height()};
}

void RowIndicatorHeader::setMarkedRow(int row)
{
    if (row == markedRow_)
        return;
    markedRow_ = row;
    viewport()->update();
}

void RowIndicatorHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    painter->save();
    painter->fillRect(rect, grid_style::kRowIndicator);
    painter->setPen(grid_style::kRowIndicator.darker(150));
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (logicalIndex == markedRow_) {
        const QPoint c = rect.center();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPolygon(QPolygon({QPoint(c.x() - 2, c.y() - 4), QPoint(c.x() + 2, c.y()),
                                       QPoint(c.x() - 2, c.y() + 4)}));
    }
    painter->restore();
}

} // namespace quorw::app
