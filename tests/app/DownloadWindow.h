#pragma once

// The real TForm1 on a throw-away catalogue and a throw-away program
// directory, for driving the Download button: every message box, cursor
// change, status text and bar value recorded in the order the user would
// have seen them.

#include "app/UiSeams.h"
#include "app/Unit1.h"
#include "tests/support/PgTestDatabase.h"

#include "catalogue/PackageDownload.h"
#include "catalogue/PublicKeyRing.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>

class QRadioButton;

namespace quorw::test {

struct Version {
    QString key;
    QString time;
    QByteArray package;
};

// The window's seams in one log, so the order of what the user sees is one
// list: "cursor:hourglass", "status:Se face download la: Ledger",
// "message:Download efectuat!", "error:...".
class SeamRecorder final : public app::MessageBoxes, public app::CursorControl, public app::EventPump {
public:
    void ShowMessage(const QString& text) override;
    void showError(const QString& text) override;
    void setCursor(app::ScreenCursor cursor) override;
    app::ScreenCursor cursor() const override { return current; }
    void ProcessMessages() override;

    QStringList log;
    QStringList messages;
    QStringList errors;
    app::ScreenCursor current = app::ScreenCursor::Default;
    int pumps = 0;
    std::function<void()> onPump;
    std::function<void(const QString&)> onMessage;
};

// A program directory that is the current directory while it lives.
class ProgramDirectory {
public:
    ProgramDirectory();
    ~ProgramDirectory();

    QString path(const QString& name) const { return dir_.filePath(name); }
    bool exists(const QString& name) const;
    QByteArray read(const QString& name) const; // "<missing>" when it cannot be read
    void write(const QString& name, const QByteArray& content) const;
    QStringList entries() const;
    // Files of a package being written (or left by one that was not completed).
    QStringList temporaryFiles() const;
    // Bytes in the temporary file of `fileName`; -1 when there is none.
    qint64 temporaryFileSize(const QString& fileName) const;

private:
    QString previous_;
    QTemporaryDir dir_;
};

// How the window under test starts: the vendor's keys (none: packages are
// not checked), how it fetches, and what the catalogue holds beyond the
// plain versions, put there before the window lists it.
struct DownloadWindowSetup {
    catalogue::PublicKeyRing publicKeys;
    catalogue::PackageDownloadOptions download;
    std::function<void(PgTestDatabase&)> seed;
};

// The real window, shown and active on a catalogue holding `versions`,
// listing the latest versions; status texts and bar values are recorded as
// they change.
class DownloadWindow {
public:
    explicit DownloadWindow(const QList<Version>& versions, DownloadWindowSetup setup = {});

    void showHistory(const QString& key);
    QStringList listedKeys() const;
    void selectRow(const QString& key);
    QString currentKey() const;
    int gridRow() const;
    // The grid's text of the listing's current row's version.
    QString shownVersionOfCurrentRow() const;

    // Ticks the box with the mouse, as the user does.
    void tickSelectAll();
    // The button's own click, through the window's wiring and error report.
    void pressDownload();
    bool inputHeldBack();
    // Selector buttons that show a check or the marked font.
    QList<QRadioButton*> checkedOrMarkedButtons() const;

    // The server process of the download in progress (the one session on
    // the catalogue in a transaction), or 0 when no package is being fetched.
    int downloadBackend();

    ProgramDirectory programDirectory;
    PgTestDatabase db;
    SeamRecorder seams;
    QList<int> barValues;
    std::unique_ptr<TForm1> form;
};

// Packages that take a while to fetch; random, so the server cannot shrink them.
QByteArray largePackage();

} // namespace quorw::test
