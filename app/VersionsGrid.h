#pragma once

#include <QPersistentModelIndex>
#include <QTableView>

namespace quorw::app {

class InfoButtonDelegate;
class RowIndicatorHeader;

// The versions grid: whole rows, no sorting or editing, a row indicator, and
// an "Info versiune" button in every cell of the info column.
class VersionsGrid : public QTableView {
    Q_OBJECT
public:
    static constexpr int kInfoColumn = 2;
    static constexpr int kRowHeight = 19;

    explicit VersionsGrid(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;

    // Makes `row` the current, selected row (none for -1), keeping the column.
    void showCurrentRow(int row);

    RowIndicatorHeader* rowIndicator() const { return rowIndicator_; }
    InfoButtonDelegate* infoButtons() const { return infoButtons_; }

signals:
    // A press and release of any mouse button on the same cell.
    void cellClicked(const QModelIndex& cell, Qt::MouseButton button,
                     Qt::KeyboardModifiers modifiers);
    // A cell's "Info versiune" button was pressed: by the mouse, or by Enter or
    // Space while the cell has the focus. Its row is current by then.
    void infoButtonClicked(const QModelIndex& cell);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    RowIndicatorHeader* rowIndicator_;
    InfoButtonDelegate* infoButtons_;
    QPersistentModelIndex pressed_;
};

} // namespace quorw::app
