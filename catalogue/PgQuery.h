#pragma once

#include "catalogue/PgConnection.h"
#include "catalogue/Timestamp.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace quorw::catalogue {

using ParamValue = std::variant<std::monostate, QString, Timestamp>;

// A select with named parameters (:p_aplicatie), read whole when it opens and
// walked row by row. Opening while the connection is closed connects first.
class PgQuery {
public:
    explicit PgQuery(PgConnection& connection, ResultFormat format = ResultFormat::Text);

    // Closes the query first; the parameters become those the new text names
    // (a name the old text had too keeps its value).
    void setSql(const QString& sql);
    QString sql() const { return sql_; }
    QStringList paramNames() const;
    bool hasParam(const QString& name) const;
    void setParam(const QString& name, ParamValue value); // throws for an unknown name
    const ParamValue& param(const QString& name) const;

    ResultFormat format() const { return format_; }

    void open(); // no-op when active
    void close();
    bool active() const { return active_; }

    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    void first();
    void next();
    bool eof() const;
    int recNo() const { return row_; } // 0-based current row, -1 when empty
    void setRecNo(int row);

    // Reads the listing again and returns to the row with the same values of
    // `keyColumns` as the current one. When that row is gone, to the first row
    // that shares the most leading key columns with it: for key and
    // timestamp, the key's row that now lists a newer version. The first row
    // when none shares even the first. Does nothing when the query is closed
    // or has no row.
    void refreshRecord(const QStringList& keyColumns);

    const PgResult& result() const { return result_; }
    int columnIndex(const QString& name) const;

    // Called after every open, close, refresh and move of the current row, so
    // a view over the rows can follow.
    void setChangeListener(std::function<void()> listener);

private:
    PgResult run();
    void notify();

    PgConnection& connection_;
    ResultFormat format_;
    QString sql_;
    std::string boundSql_;      // :names replaced by $n
    QStringList paramOrder_;    // name of $1, $2 ...
    std::map<QString, ParamValue> params_;
    PgResult result_;
    bool active_ = false;
    int row_ = -1;
    bool eof_ = true;
    std::function<void()> listener_;
};

// A column of a query's current row, read by name (PgQVeraplicatie ...).
class PgField {
public:
    PgField(const PgQuery& query, QString column);

    const QString& columnName() const { return column_; }
    bool isNull() const;
    QString asString() const;                  // "" when NULL or no row
    std::string asUtf8() const;
    Timestamp asTimestamp() const;
    std::span<const std::byte> asBytes() const; // binary-format queries

private:
    const PgQuery& query_;
    QString column_;
};

} // namespace quorw::catalogue
