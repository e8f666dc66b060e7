/*
 * Runs a select written with :name parameters and keeps its whole result for row-by-row reading.
 * setSql rewrites the text once into $n placeholders and records which name each $n stands for.
 * run turns the parameter values into that order and sends them through the connection's execRead.
 * open, close, first, next, setRecNo and refreshRecord all move row_ and eof_ and then call the
 * change listener. Callers therefore set the text, set the parameters and then open; PgField reads
 * the current row.
 */
#include "catalogue/PgQuery.h"

#include "catalogue/CatalogueError.h"

namespace quorw::catalogue {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

struct BoundSql {
    std::string text;
    QStringList order;
};

// Replaces each :name by $n (one n per distinct name). Quoted text, quoted
// identifiers, comments and :: casts are left as they are.
BoundSql bindNames(const std::string& sql)
{
    BoundSql out;
    out.text.reserve(sql.size());
    const std::size_t n = sql.size();
    std::size_t i = 0;
    // Copies one quoted run, starting at the opening quote and ending at the matching one. A
    // doubled quote such as 'it''s' ends one run and starts the next, and the text comes out
    // unchanged either way. With backslashEscapes, the character after a backslash is copied
    // without being tested as the closing quote.
    auto copyQuoted = [&](char quote, bool backslashEscapes) {
        out.text += sql[i++];
        while (i < n) {
            const char c = sql[i++];
            out.text += c;
            if (backslashEscapes && c == '\\' && i < n)
                out.text += sql[i++];
            else if (c == quote)
                break;
        }
    };
    while (i < n) {
        const char c = sql[i];
        const char next = i + 1 < n ? sql[i + 1] : '\0';
        if (c == '\'') {
            // A quote right after a lone E or e, not the end of a longer name, opens an escape
            // string where \' does not end the text.
            const bool escapeString = i > 0 && (sql[i - 1] == 'E' || sql[i - 1] == 'e')
                                      && (i < 2 || !isNameChar(sql[i - 2]));
            copyQuoted('\'', escapeString);
        } else if (c == '"') {
            copyQuoted('"', false);
        } else if (c == '-' && next == '-') {
            // A -- comment runs to the end of the line; the newline is copied by the main loop.
            while (i < n && sql[i] != '\n')
                out.text += sql[i++];
        } else if (c == '/' && next == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            const std::size_t stop = end == std::string::npos ? n : end + 2;
            out.text.append(sql, i, stop - i);
            i = stop;
        } else if (c == ':' && next == ':') {
            out.text += "::";
            i += 2;
        } else if (c == ':' && isNameStart(next)) {
            std::size_t end = i + 1;
            while (end < n && isNameChar(sql[end]))
                ++end;
            const QString name = QString::fromStdString(sql.substr(i + 1, end - i - 1));
            // A repeated name reuses its number. For example, ":p and :q or :p" becomes "$1 and $2
            // or $1" with order [p, q].
            qsizetype index = out.order.indexOf(name);
            if (index < 0) {
                out.order.append(name);
                index = out.order.size() - 1;
            }
            out.text += '$' + std::to_string(index + 1);
            i = end;
        } else {
            out.text += c;
            ++i;
        }
    }
    return out;
}

} // namespace

PgQuery::PgQuery(PgConnection& connection, ResultFormat format)
    : connection_(connection), format_(format)
{
}

void PgQuery::setSql(const QString& sql)
{
    // The open result belongs to the old text, so it is dropped before the text changes.
    close();
    BoundSql bound = bindNames(sql.toStdString());
    std::map<QString, ParamValue> params;
    // Only names of the new text survive; a value set for a name the new text lacks is discarded.
    for (const QString& name : bound.order) {
        const auto kept = params_.find(name);
        params[name] = kept != params_.end() ? kept->second : ParamValue{};
    }
    sql_ = sql;
    boundSql_ = std::move(bound.text);
    paramOrder_ = std::move(bound.order);
    params_ = std::move(params);
}

QStringList PgQuery::paramNames() const { return paramOrder_; }

bool PgQuery::hasParam(const QString& name) const { return params_.count(name) != 0; }

void PgQuery::setParam(const QString& name, ParamValue value)
{
    const auto it = params_.find(name);
    if (it == params_.end())
        throwNotInQuery(QueryPart::Parameter, name);
    it->second = std::move(value);
}

const ParamValue& PgQuery::param(const QString& name) const
{
    const auto it = params_.find(name);
    if (it == params_.end())
        throwNotInQuery(QueryPart::Parameter, name);
    return it->second;
}

PgResult PgQuery::run()
{
    std::vector<std::optional<std::string>> values;
    values.reserve(paramOrder_.size());
    // Parameters go in paramOrder_ order because index i of values binds $(i+1).
    for (const QString& name : paramOrder_) {
        const ParamValue& value = params_.at(name);
        // A monostate and a null Timestamp both bind SQL NULL; a Timestamp is sent as its server
        // text for the server to read back.
        if (const auto* text = std::get_if<QString>(&value))
            values.emplace_back(text->toStdString());
        else if (const auto* time = std::get_if<Timestamp>(&value); time && !time->isNull())
            values.emplace_back(time->serverText);
        else
            values.emplace_back(std::nullopt);
    }
    // execRead may reconnect and repeat the statement, which is acceptable because a query only
    // reads.
    return connection_.execRead(boundSql_, values, format_);
}

void PgQuery::open()
{
    if (active_)
        return;
    result_ = run();
    active_ = true;
    // An empty result leaves no current row and starts at eof.
    row_ = result_.rowCount() > 0 ? 0 : -1;
    eof_ = row_ < 0;
    notify();
}

void PgQuery::close()
{
    if (!active_)
        return;
    // A default PgResult has no rows, so recordCount and field reads on a closed query give 0 and
    // NULL.
    result_ = PgResult();
    active_ = false;
    row_ = -1;
    eof_ = true;
    notify();
}

int PgQuery::recordCount() const { return active_ ? result_.rowCount() : 0; }

void PgQuery::first()
{
    row_ = recordCount() > 0 ? 0 : -1;
    eof_ = row_ < 0;
    notify();
}

void PgQuery::next()
{
    // On the last row, next keeps row_ there and only sets eof_, so the last row stays readable
    // after the loop ends.
    if (row_ + 1 < recordCount())
        ++row_;
    else
        eof_ = true;
    notify();
}

bool PgQuery::eof() const { return !active_ || eof_; }

void PgQuery::setRecNo(int row)
{
    // An out-of-range row is ignored without notifying.
    if (row < 0 || row >= recordCount())
        return;
    row_ = row;
    eof_ = false;
    notify();
}

void PgQuery::refreshRecord(const QStringList& keyColumns)
{
    if (!active_ || row_ < 0)
        return;

    // Key values are captured from the old result before it is replaced; NULL is kept apart
    // because text() of NULL is empty like an empty string.
    struct Key {
        int column;
        bool null;
        std::string value;
    };
    std::vector<Key> keys;
    for (const QString& name : keyColumns) {
        const int column = columnIndex(name);
        if (column < 0)
            throwNotInQuery(QueryPart::Field, name);
        keys.push_back({column, result_.isNullValue(row_, column), std::string(result_.text(row_, column))});
    }

    PgResult fresh = run();
    // How many of the leading key columns a row shares with the current one.
    auto sharedKeys = [&](int r) {
        std::size_t shared = 0;
        while (shared < keys.size() && fresh.isNullValue(r, keys[shared].column) == keys[shared].null
               && fresh.text(r, keys[shared].column) == keys[shared].value)
            ++shared;
        return shared;
    };
    int found = fresh.rowCount() > 0 ? 0 : -1;
    std::size_t bestShared = 0;
    // The scan stops once a row matches every key. Ties keep the earliest row. Example: keys
    // [aplicatie, data_ver] from row (A, t1); fresh rows (B, t1), (A, t2) give shares 0 and 1, so
    // row 1 is chosen.
    for (int r = 0; r < fresh.rowCount() && bestShared < keys.size(); ++r) {
        const std::size_t shared = sharedKeys(r);
        if (shared > bestShared) {
            found = r;
            bestShared = shared;
        }
    }
    // The fresh result replaces the old only after run succeeded, so a failed refresh leaves the
    // query as it was.
    result_ = std::move(fresh);
    row_ = found;
    eof_ = row_ < 0;
    notify();
}

int PgQuery::columnIndex(const QString& name) const { return result_.columnIndex(name.toStdString()); }

void PgQuery::setChangeListener(std::function<void()> listener) { listener_ = std::move(listener); }

void PgQuery::notify()
{
    if (listener_)
        listener_();
}

} // namespace quorw::catalogue
