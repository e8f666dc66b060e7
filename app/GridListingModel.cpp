#include "GridListingModel.h"

#include "WindowColours.h"

#include <QBrush>

namespace quorw::app {

QVariant GridListingModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid()) {
        if (role == Qt::BackgroundRole)
            return QBrush(index.row() % 2 == 0 ? grid_style::kEvenRow : grid_style::kOddRow);
        if (role == Qt::ForegroundRole)
            return QBrush(grid_style::kText);
    }
    return catalogue::ListingModel::data(index, role);
}

} // namespace quorw::app
