#include "catalogue/Timestamp.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

namespace quorw::catalogue {

namespace {

// QLocale's long time format ends in the time zone ("HH:mm:ss t"); the
// listing shows wall-clock time without it.
QString longTimeFormatWithoutZone()
{
    const QString format = QLocale::system().timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (!quoted && c == u't')
            continue;
        out += c;
    }
    return out.simplified();
}

} // namespace

Timestamp Timestamp::fromServerText(std::string text)
{
    static const QRegularExpression iso(QStringLiteral(
        R"(^(\d{4,})-(\d{2})-(\d{2})(?: (\d{2}):(\d{2}):(\d{2})(?:\.(\d+))?)?)"
        R"((?:([+-])(\d{2})(?::(\d{2}))?(?::(\d{2}))?)?$)"));

    Timestamp t;
    t.serverText = std::move(text);
    const auto m = iso.match(QString::fromStdString(t.serverText));
    if (!m.hasMatch())
        return t; // "infinity", BC dates: shown as sent

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QString fraction = (m.captured(7) + QStringLiteral("000")).left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.toInt());
    if (m.capturedLength(8) == 0) {
        t.value = QDateTime(date, time, Qt::LocalTime);
    } else {
        int offset = m.captured(9).toInt() * 3600 + m.captured(10).toInt() * 60 + m.captured(11).toInt();
        if (m.captured(8) == u'-')
            offset = -offset;
        t.value = QDateTime(date, time, QTimeZone(offset)).toLocalTime();
    }
    return t;
}

QString Timestamp::displayText() const
{
    if (!value.isValid())
        return QString::fromStdString(serverText);
    const QLocale locale = QLocale::system();
    QString text = locale.toString(value.date(), QLocale::ShortFormat);
    // The time shows only to the second, so a fraction past midnight is
    // still midnight as far as the reader can tell.
    const QTime time = value.time();
    if (time.hour() != 0 || time.minute() != 0 || time.second() != 0)
        text += u' ' + locale.toString(time, longTimeFormatWithoutZone());
    return text;
}

} // namespace quorw::catalogue
