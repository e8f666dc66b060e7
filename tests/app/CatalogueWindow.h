#pragma once

// The real TForm1 on a throw-away catalogue, shown and active, with what it
// shows outside itself recorded instead of shown; and the gestures a user
// makes on it, sent as real mouse events.

#include "app/UiSeams.h"
#include "app/Unit1.h"
#include "catalogue/PackageDownload.h"
#include "catalogue/PublicKeyRing.h"
#include "tests/support/PgTestDatabase.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QRadioButton;

namespace quorw::test {

// The window's seams in one recorder: message boxes, error reports and
// cursor changes each in a list of their own, and all of them, with the
// status texts a test adds, in one log in the order the user would have seen
// them: "cursor:hourglass", "status:Se face download la: Ledger",
// "message:Download efectuat!", "error:...".
class SeamRecorder final : public app::MessageBoxes, public app::CursorControl, public app::EventPump {
public:
    void ShowMessage(const QString& text) override;
    void showError(const QString& text) override;
    void setCursor(app::ScreenCursor cursor) override;
    app::ScreenCursor cursor() const override { return shownCursor; }
    // Counts the pass, runs onPump, then handles the waiting events.
    void ProcessMessages() override;

    QStringList log;
    QStringList messages;
    QStringList errors;
    app::ScreenCursor shownCursor = app::ScreenCursor::Default;
    QList<app::ScreenCursor> cursorChanges;
    int pumps = 0;
    std::function<void()> onPump;
    std::function<void(const QString&)> onMessage;
};

// How the window under test starts beyond its catalogue: the vendor's keys
// (none: packages are not checked) and how it fetches.
struct WindowSetup {
    catalogue::PublicKeyRing publicKeys;
    catalogue::PackageDownloadOptions download;
};

class CatalogueWindow {
public:
    // Shows the window (FormShow connects and lists the latest versions) and
    // waits until it is the active window, so focus changes raise FocusIn;
    // ends the test program when it never becomes active.
    explicit CatalogueWindow(const PgTestDatabase& db, WindowSetup setup = {});
    ~CatalogueWindow();
    CatalogueWindow(const CatalogueWindow&) = delete;
    CatalogueWindow& operator=(const CatalogueWindow&) = delete;

    TForm1& form() const { return *form_; }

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
    QStringList listedKeys() const;
    QStringList listedTimes() const;
    // The grid's text of one column, as painted.
    QStringList gridColumn(int column) const;
    int gridCurrentRow() const;

    // Every selector button whose font shows the marked style (bold and
    // underlined); and whether any shows a style that is neither plain nor marked.
    QList<QRadioButton*> markedButtons() const;
    bool everyButtonPlainOrMarked() const;
    QList<QRadioButton*> checkedButtons() const;
    // Selector buttons that show a check or the marked font.
    QList<QRadioButton*> checkedOrMarkedButtons() const;

    SeamRecorder seams;

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<QWidget> otherWindow_;
};

} // namespace quorw::test
