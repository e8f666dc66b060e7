#pragma once

#include "ListingModel.h"

namespace quorw::app {

// The listing as the grid paints it: alternating row colours, black text.
class GridListingModel : public catalogue::ListingModel {
    Q_OBJECT
public:
    using catalogue::ListingModel::ListingModel;

    QVariant data(const QModelIndex& index, int role) const override;
};

} // namespace quorw::app
