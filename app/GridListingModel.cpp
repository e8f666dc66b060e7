/*
 * Wraps the catalogue listing for the grid, adding row colours, black text and an installed mark
 * per row, taken from the installed-version record of the program directory. The record is read at
 * construction and again on each model reset. reloadInstalledVersions lets a caller read it again
 * after an install and tells views that the vertical header and the tooltips changed. A row counts
 * as installed only when the time recorded for its key equals the row's data_ver in canonical
 * form.
 */
#include "app/GridListingModel.h"

#include "app/RowIndicatorHeader.h"
#include "app/WindowColours.h"

#include "catalogue/PgQuery.h"
#include "install/PackageVersion.h"
#include "install/platform/Platform.h"

#include <QBrush>

namespace quorw::app {

namespace {

// Used as both tooltip and accessible description, for installed rows and for their header
// sections.
const QString kInstalledText = QStringLiteral("Instalat");

} // namespace

GridListingModel::GridListingModel(catalogue::PgQuery& query, QObject* parent)
    : catalogue::ListingModel(query, parent), query_(query)
{
    // The base constructor may already hold rows, so the marks are read before any reset signal
    // could arrive.
    loadInstalledVersions();
    // Connected before any view is, so a view that resets already finds the marks.
    connect(this, &QAbstractItemModel::modelReset, this, [this] { loadInstalledVersions(); });
}

QVariant GridListingModel::data(const QModelIndex& index, int role) const
{
    if (index.isValid()) {
        // Row 0 takes kEvenRow, row 1 kOddRow, and so on alternately.
        if (role == Qt::BackgroundRole)
            return QBrush(index.row() % 2 == 0 ? grid_style::kEvenRow : grid_style::kOddRow);
        if (role == Qt::ForegroundRole)
            return QBrush(grid_style::kText);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
            return isInstalledRow(index.row()) ? QVariant(kInstalledText) : QVariant();
    }
    // Every other role, and every invalid index, falls through to the listing unchanged.
    return catalogue::ListingModel::data(index, role);
}

QVariant GridListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The row indicator asks for this role in paintSection to choose its face and tick.
        if (role == RowIndicatorHeader::kInstalledRole)
            return isInstalledRow(section);
        if (role == Qt::ToolTipRole || role == Qt::AccessibleDescriptionRole)
            return isInstalledRow(section) ? QVariant(kInstalledText) : QVariant();
    }
    return catalogue::ListingModel::headerData(section, orientation, role);
}

bool GridListingModel::isInstalledRow(int row) const
{
    // Header sections and rows outside the listing are never installed.
    if (row < 0 || row >= rowCount())
        return false;
    // Empty while the listing holds rows the model has not been reset to.
    const QString key = catalogue::ListingModel::data(index(row, Aplicatie), Qt::DisplayRole).toString();
    if (key.isEmpty())
        return false;
    const install::InstalledVersion* installed = installed_.find(key.toStdString());
    if (!installed)
        return false;
    // The column is looked up by name on each call; a missing column or a NULL version leaves the
    // row unmarked.
    const int dataVer = query_.columnIndex(QStringLiteral("data_ver"));
    if (dataVer < 0 || query_.result().isNullValue(row, dataVer))
        return false;
    // Only the exact version recorded for the key is marked; older and newer rows of the same key
    // stay plain.
    return installed->version.time == install::canonicalVersionTime(query_.result().text(row, dataVer));
}

void GridListingModel::reloadInstalledVersions()
{
    loadInstalledVersions();
    const int rows = rowCount();
    // With no rows, index(rows - 1, ...) would be invalid, so nothing is reported.
    if (rows == 0)
        return;
    // The header repaints the indicator marks; dataChanged names only the tooltip roles, because
    // the colours do not depend on what is installed.
    emit headerDataChanged(Qt::Vertical, 0, rows - 1);
    emit dataChanged(index(0, 0), index(rows - 1, columnCount() - 1),
                     {Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

void GridListingModel::loadInstalledVersions()
{
    try {
        // Any std::exception from reading the record clears every mark instead of leaving stale
        // ones.
        installed_ = install::InstalledVersions::load(platform::currentDirectory());
    } catch (const std::exception&) {
        // No program directory to read: nothing is known to be installed.
        installed_ = {};
    }
}

} // namespace quorw::app
