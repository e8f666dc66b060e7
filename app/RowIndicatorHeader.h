#pragma once

#include <QHeaderView>

namespace quorw::app {

// The grid's row indicator: a narrow column at the left that marks the
// current row with a triangle, and a row whose headerData for kInstalledRole
// is true (the installed version of its package) with a green face and a
// tick, or a white triangle when it is also current.
class RowIndicatorHeader : public QHeaderView {
    Q_OBJECT
public:
    static constexpr int kWidth = 12;
    static constexpr int kInstalledRole = Qt::UserRole + 1;

    explicit RowIndicatorHeader(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The row that shows the marker, -1 for none.
    int markedRow() const { return markedRow_; }
    void setMarkedRow(int row);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int markedRow_ = -1;
};

} // namespace quorw::app
