#include "ListingModel.h"

#include "PgQuery.h"

namespace quorw::catalogue {

ListingModel::ListingModel(PgQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query)
{
    reload();
    shownRow_ = query_.recNo();
    query_.setChangeListener([this] { queryChanged(); });
}

ListingModel::~ListingModel() { query_.setChangeListener({}); }

void ListingModel::reload()
{
    rows_.clear();
    shownResult_ = query_.active() ? query_.result().get() : nullptr;
    shownRows_ = query_.recordCount();
    if (shownRows_ == 0)
        return;

    const int aplicatie = query_.columnIndex(QStringLiteral("aplicatie"));
    const int dataVer = query_.columnIndex(QStringLiteral("data_ver"));
    const PgResult& result = query_.result();
    rows_.reserve(shownRows_);
    for (int r = 0; r < shownRows_; ++r) {
        Row row;
        if (aplicatie >= 0)
            row.aplicatie = QString::fromUtf8(result.text(r, aplicatie));
        if (dataVer >= 0 && !result.isNullValue(r, dataVer))
            row.dataVerServerText = result.text(r, dataVer);
        else
            row.dataVer = QString();
        rows_.push_back(std::move(row));
    }
}

void ListingModel::queryChanged()
{
    const void* result = query_.active() ? query_.result().get() : nullptr;
    if (result != shownResult_ || query_.recordCount() != shownRows_) {
        beginResetModel();
        reload();
        endResetModel();
    }
    if (query_.recNo() != shownRow_) {
        shownRow_ = query_.recNo();
        emit currentRowChanged(shownRow_);
    }
}

int ListingModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size()))
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    const Row& row = rows_[index.row()];
    switch (index.column()) {
    case Aplicatie:
        return row.aplicatie;
    case DataVer:
        if (!row.dataVer)
            row.dataVer = Timestamp::fromServerText(row.dataVerServerText).displayText();
        return *row.dataVer;
    case InfoVer:
        // The grid draws the "Info versiune" button over the always-empty column.
        return role == Qt::AccessibleTextRole ? QStringLiteral("Info versiune") : QString();
    default:
        return {};
    }
}

QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Aplicatie:
        return QStringLiteral("Aplicatie");
    case DataVer:
        return QStringLiteral("Data Versiunii");
    case InfoVer:
        return QStringLiteral("info_ver");
    default:
        return {};
    }
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

} // namespace quorw::catalogue
