#pragma once

#include <QString>

namespace quorw::app {

// What the window shows outside itself and how it waits. Tests replace these
// with recorders, so a handler runs for real and nothing modal blocks.

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // A plain box with one OK button, captioned with the application title;
    // returns when the user has closed it.
    virtual void ShowMessage(const QString& text) = 0;
    // The generic error report's box; `text` already carries its full stop.
    virtual void showError(const QString& text) = 0;
};

enum class ScreenCursor { Default, HourGlass };

class CursorControl {
public:
    virtual ~CursorControl() = default;
    virtual void setCursor(ScreenCursor cursor) = 0;
    virtual ScreenCursor cursor() const = 0;
};

class EventPump {
public:
    virtual ~EventPump() = default;
    // Handles the events waiting for the GUI thread, then returns at once.
    virtual void ProcessMessages() = 0;
};

struct UiSeams {
    MessageBoxes& messages;
    CursorControl& cursor;
    EventPump& events;

    // QMessageBox, QGuiApplication's override cursor, QCoreApplication::processEvents.
    static UiSeams real();
};

} // namespace quorw::app
