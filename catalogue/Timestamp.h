#pragma once

#include <QDateTime>
#include <QString>

#include <string>

namespace quorw::catalogue {

// A version's timestamp as the server sent it. The server's own text travels
// back as the query parameter, so no digit is lost on the way and every
// stored version is found again, for timestamp and timestamptz alike.
struct Timestamp {
    std::string serverText;
    QDateTime value; // local wall-clock time, for display

    // Reads the server's ISO text ("2017-03-08 10:15:30.123456", "+02" for
    // timestamptz). Text it cannot read keeps an invalid value but still
    // travels back unchanged.
    static Timestamp fromServerText(std::string text);

    // The user's short date, then the long time unless it is midnight.
    QString displayText() const;

    bool isNull() const { return serverText.empty(); }
    bool operator==(const Timestamp& other) const { return serverText == other.serverText; }
};

} // namespace quorw::catalogue
