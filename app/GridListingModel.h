#pragma once

#include "catalogue/ListingModel.h"
#include "install/InstalledVersions.h"

namespace quorw::app {

// The listing as the grid paints it: alternating row colours, black text,
// and the rows that are the version installed in the program directory
// marked for the row indicator (RowIndicatorHeader::kInstalledRole), with the
// tooltip and accessible description "Instalat".
class GridListingModel : public catalogue::ListingModel {
    Q_OBJECT
public:
    explicit GridListingModel(catalogue::PgQuery& query, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Whether `row` is the version of its key last installed here.
    bool isInstalledRow(int row) const;

    // Reads again which versions the program directory holds (as it is after
    // an install); the listing's own reloads read them by themselves. A
    // record that is missing or cannot be read marks nothing.
    void reloadInstalledVersions();

private:
    void loadInstalledVersions();

    catalogue::PgQuery& query_;
    install::InstalledVersions installed_;
};

} // namespace quorw::app
