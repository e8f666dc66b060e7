#pragma once

#include "app/UiSeams.h"

#include <QString>

#include <exception>
#include <utility>

namespace quorw::app {

// The box text of an uncaught error: a full stop is appended unless the text
// ends with one or with a character of lower code ("abc!" and "abc)" stay).
QString errorReportText(const QString& message);

// The one guard around every event handler: what the handler does not catch
// ends up in an error box, the cursor is restored, and the window goes on.
class ErrorReport {
public:
    explicit ErrorReport(UiSeams seams) : seams_(seams) {}

    // True when the handler ran to its end.
    template <class Handler>
    bool run(Handler&& handler) noexcept
    {
        try {
            std::forward<Handler>(handler)();
            return true;
        } catch (const std::exception& error) {
            report(QString::fromUtf8(error.what()));
        } catch (...) {
            report(unknownErrorText());
        }
        return false;
    }

    void report(const QString& message) noexcept;

    static QString unknownErrorText();

private:
    UiSeams seams_;
};

} // namespace quorw::app
