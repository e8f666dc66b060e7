#pragma once

// The real TForm1 on a throw-away catalogue, shown and active, with its
// message boxes and cursor recorded instead of shown; and the gestures a user
// makes on it, sent as real mouse events.

#include "app/UiSeams.h"
#include "app/Unit1.h"
#include "tests/support/PgTestDatabase.h"

#include <QList>
#include <QStringList>

#include <memory>

class QRadioButton;

namespace quorw::test {

// One column of the listing, in listing order (the server's text).
QStringList listedValues(const catalogue::PgQuery& listing, const QString& column);

class RecordingMessages final : public app::MessageBoxes {
public:
    void ShowMessage(const QString& text) override { messages << text; }
    void showError(const QString& text) override { errors << text; }

    QStringList messages;
    QStringList errors;
};

class RecordingCursor final : public app::CursorControl {
public:
    void setCursor(app::ScreenCursor cursor) override
    {
        current = cursor;
        changes << cursor;
    }
    app::ScreenCursor cursor() const override { return current; }

    app::ScreenCursor current = app::ScreenCursor::Default;
    QList<app::ScreenCursor> changes;
};

class PassingEventPump final : public app::EventPump {
public:
    void ProcessMessages() override;
};

class CatalogueWindow {
public:
    // Shows the window (FormShow connects and lists the latest versions) and
    // waits until it is the active window, so focus changes raise FocusIn;
    // ends the test program when it never becomes active.
    explicit CatalogueWindow(const PgTestDatabase& db);
    ~CatalogueWindow();

    TForm1& form() { return *form_; }

    // A left click on the button's indicator, as a user chooses it.
    void choose(QRadioButton* button);
    void choose(const QString& objectName);
    QRadioButton* selectorButton(const QString& objectName);
    // Where a click on the button checks it, in the button's coordinates.
    static QPoint indicatorOf(const QRadioButton* button);

    // Another window takes the activation away (Alt+Tab, a start in the
    // background), and the window gets it back; false when the platform
    // did not follow.
    bool deactivate();
    bool activate();
    // A press or release as the platform reports it: to the window, which
    // finds the control under the pointer, whether or not it is active.
    void windowPress(QWidget* control, QPoint pos);
    void windowRelease(QWidget* control, QPoint pos);
    void pressLatestVersions();
    // A left click on the "Info versiune" button of a grid row.
    void pressInfo(int row);
    void clickCell(int row, int column);
    void clickNotesPanel();

    // Column values of the listing, in listing order (server text for data_ver).
    QStringList listedKeys();
    QStringList listedTimes();
    // The grid's text of one column, as painted.
    QStringList gridColumn(int column);
    int gridCurrentRow();

    // Every selector button whose font shows the marked style (bold and
    // underlined); and whether any shows a style that is neither plain nor marked.
    QList<QRadioButton*> markedButtons();
    bool everyButtonPlainOrMarked();
    QList<QRadioButton*> checkedButtons();

    RecordingMessages messages;
    RecordingCursor cursor;
    PassingEventPump events;

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QWidget> otherWindow_;
};

} // namespace quorw::test
