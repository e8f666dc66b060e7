/*
 * Exposes the current result of a PgQuery as a three-column table without copying its rows. The
 * constructor installs a change listener on the query, and the destructor removes it. On each
 * change, the model compares the query's result pointer and row count with the ones it last
 * showed: a difference resets the model, and a moved current row emits currentRowChanged. data
 * reads cells straight from the query's result and caches only the formatted data_ver texts.
 */
#include "catalogue/ListingModel.h"

#include "catalogue/PgQuery.h"

#include <string>

namespace quorw::catalogue {

ListingModel::ListingModel(PgQuery& query, QObject* parent)
    : QAbstractTableModel(parent), query_(query)
{
    // reload runs before the listener is set, so the first snapshot of the result exists before
    // any change can arrive.
    reload();
    shownRow_ = query_.recNo();
    query_.setChangeListener([this] { queryChanged(); });
}

ListingModel::~ListingModel() { query_.setChangeListener({}); }

void ListingModel::reload()
{
    // The result is identified only by its address. A new result at a new address, or a changed
    // row count, means the rows shown are stale.
    shownResult_ = query_.active() ? query_.result().get() : nullptr;
    shownRows_ = query_.recordCount();
    aplicatieColumn_ = query_.columnIndex(QStringLiteral("aplicatie"));
    dataVerColumn_ = query_.columnIndex(QStringLiteral("data_ver"));
    // Cached date texts belong to the previous result, so they are dropped here.
    dataVerTexts_.clear();
}

void ListingModel::queryChanged()
{
    const void* result = query_.active() ? query_.result().get() : nullptr;
    // The model is reset only when the result or its size changed. A move of the current row alone
    // keeps the view's state.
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
    return parent.isValid() ? 0 : shownRows_;
}

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ListingModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows_)
        return {};
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
        return {};
    // Rows of a result that replaced the shown one are read once the model
    // has been reset to it.
    if (!query_.active() || query_.result().get() != shownResult_)
        return {};
    const PgResult& result = query_.result();
    const int row = index.row();
    switch (index.column()) {
    case Aplicatie:
        // A column that the result lacks reads as an empty text in every row.
        return aplicatieColumn_ < 0 ? QString() : QString::fromUtf8(result.text(row, aplicatieColumn_));
    case DataVer: {
        if (dataVerColumn_ < 0 || result.isNullValue(row, dataVerColumn_))
            return QString();
        if (dataVerTexts_.empty())
            dataVerTexts_.resize(static_cast<std::size_t>(shownRows_));
        std::optional<QString>& text = dataVerTexts_[static_cast<std::size_t>(row)];
        if (!text)
            text = Timestamp::fromServerText(std::string(result.text(row, dataVerColumn_))).displayText();
        return *text;
    }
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
