#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <optional>
#include <string>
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

    // The date's display text is made when a view first asks for it: a view
    // shows a screenful of a history of thousands of versions.
    struct Row {
        QString aplicatie;
        std::string dataVerServerText;
        mutable std::optional<QString> dataVer;
    };

    PgQuery& query_;
    int shownRows_ = 0;
    const void* shownResult_ = nullptr;
    int shownRow_ = -1;
    std::vector<Row> rows_;
};

} // namespace quorw::catalogue
