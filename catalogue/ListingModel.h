#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <vector>

namespace quorw::catalogue {

class PgQuery;

// The listing's rows for the grid: aplicatie, data_ver (display text), info_ver.
// Follows the query through its change listener, which it takes for itself
// while it lives: a view follows the model's signals instead.
class ListingModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { Aplicatie = 0, DataVer = 1, InfoVer = 2 };

    explicit ListingModel(PgQuery& query, QObject* parent = nullptr);
    ~ListingModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The query's current row moved (to -1 when it has none).
    void currentRowChanged(int row);

private:
    void queryChanged();
    void reload();

    // The rows stay in the query's result: a history of thousands of
    // versions opens for the cost of the query alone, and a view reads a
    // screenful of them. A date's display text is made when first asked for.
    PgQuery& query_;
    const void* shownResult_ = nullptr;
    int shownRows_ = 0;
    int shownRow_ = -1;
    int aplicatieColumn_ = -1;
    int dataVerColumn_ = -1;
    mutable std::vector<std::optional<QString>> dataVerTexts_;
};

} // namespace quorw::catalogue
