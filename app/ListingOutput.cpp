/*
 * Renders listing lines for the command line, either as aligned text or as a compact JSON array,
 * with every time written by isoVersionTime.
 */
#include "app/ListingOutput.h"

#include "app/SingleLineText.h"
#include "app/VersionTimeText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quorw::app {

std::string listingText(const std::vector<ListingLine>& lines)
{
    // Keys go through singleLine first so that the width measures what is printed: "pg_dump" and
    // "Ledger" give width 7, so "Ledger" gets one trailing space before the two-space gap.
    std::vector<QString> keys;
    qsizetype width = 0;
    for (const ListingLine& line : lines) {
        keys.push_back(QString::fromStdString(singleLine(line.key.toStdString())));
        width = std::max(width, keys.back().size());
    }
    QString text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const ListingLine& line = lines[i];
        // leftJustified pads to the width but never cuts a key short.
        text += keys[i].leftJustified(width) + QStringLiteral("  ")
              + QString::fromStdString(isoVersionTime(line.versionTime)) + QStringLiteral("  ")
              + (line.installed ? QString::fromStdString(isoVersionTime(*line.installed)) : QStringLiteral("-"))
              + QLatin1Char('\n');
    }
    return text.toStdString();
}

std::string listingJson(const std::vector<ListingLine>& lines)
{
    QJsonArray rows;
    for (const ListingLine& line : lines) {
        QJsonObject row;
        row.insert(QStringLiteral("aplicatie"), line.key);
        row.insert(QStringLiteral("data_ver"), QString::fromStdString(isoVersionTime(line.versionTime)));
        // An unknown installed version becomes JSON null, where the text form prints "-".
        row.insert(QStringLiteral("instalat"),
                   line.installed ? QJsonValue(QString::fromStdString(isoVersionTime(*line.installed)))
                                  : QJsonValue(QJsonValue::Null));
        rows.append(row);
    }
    // Compact output puts the whole array on one line, then a line end.
    return QJsonDocument(rows).toJson(QJsonDocument::Compact).toStdString() + "\n";
}

} // namespace quorw::app
