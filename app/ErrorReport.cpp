/*
 * Shows an error through the window's seams, with the cursor set back to the default and a closing
 * period added where the message lacks one.
 */
#include "app/ErrorReport.h"

namespace quorw::app {

QString errorReportText(const QString& message)
{
    // Adds a period only when the last character sorts after '.', as letters and digits do;
    // 'Gata!' and 'Eroare.' stay as they are.
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

QString ErrorReport::unknownErrorText()
{
    return QStringLiteral("Eroare necunoscuta");
}

void ErrorReport::report(const QString& message) noexcept
{
    try {
        seams_.cursor.setCursor(ScreenCursor::Default);
        seams_.messages.showError(errorReportText(message));
    } catch (...) {
        // Reporting must not take the window down with it.
    }
}

} // namespace quorw::app
