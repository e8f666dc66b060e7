/*
 * Backs the window's seams with Qt: modal message boxes titled with the application name, the
 * override cursor as the hourglass, and processEvents as the pump. real() returns references to
 * function-local statics, so every result it gives shares one set of objects.
 */
#include "app/UiSeams.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMessageBox>

namespace quorw::app {
namespace {

void showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QCoreApplication::applicationName(), text, QMessageBox::Ok);
    box.setAccessibleName(QCoreApplication::applicationName());
    // Plain text, so a message is never read as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

class RealMessageBoxes final : public MessageBoxes {
public:
    void ShowMessage(const QString& text) override { showBox(QMessageBox::NoIcon, text); }
    void showError(const QString& text) override { showBox(QMessageBox::Critical, text); }
};

class RealCursorControl final : public CursorControl {
public:
    void setCursor(ScreenCursor cursor) override
    {
        if (cursor == ScreenCursor::HourGlass) {
            // Set only when none is there, so repeated hourglass requests stack a single level.
            if (!QGuiApplication::overrideCursor())
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            return;
        }
        // Override cursors stack; this pops every level, however many were pushed.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    }
    ScreenCursor cursor() const override
    {
        return QGuiApplication::overrideCursor() ? ScreenCursor::HourGlass : ScreenCursor::Default;
    }
};

class RealEventPump final : public EventPump {
public:
    void ProcessMessages() override { QCoreApplication::processEvents(); }
};

} // namespace

UiSeams UiSeams::real()
{
    static RealMessageBoxes messages;
    static RealCursorControl cursor;
    static RealEventPump events;
    return {messages, cursor, events};
}

} // namespace quorw::app
