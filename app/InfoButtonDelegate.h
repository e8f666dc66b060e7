#pragma once

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace quorw::app {

// Paints the info column's cell as one push button "Info versiune" stretched
// over the cell, in every row. The grid reports the press.
class InfoButtonDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static QString buttonText();

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The cell whose button is held down (drawn sunken), or none.
    void setPressedCell(const QModelIndex& cell) { pressed_ = cell; }
    QModelIndex pressedCell() const { return pressed_; }

private:
    QPersistentModelIndex pressed_;
};

} // namespace quorw::app
