#pragma once

// The real TForm1 on a throw-away catalogue and a throw-away program
// directory, for driving the Download button: every message box, cursor
// change, status text and bar value recorded in the order the user would
// have seen them.

#include "tests/app/CatalogueWindow.h"
#include "tests/support/PgTestDatabase.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace quorw::test {

struct Version {
    QString key;
    QString time;
    QByteArray package;
};

// What the window says when a run has installed what it fetched.
inline const QString kCompletion = QStringLiteral("Download efectuat!");

// Three modules, listed Customers, Ledger, Treasury; the package of
// `largeKey`, when given, is largePackage().
QList<Version> threeModules(const QString& largeKey = {});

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

// A download window's setup: the window's, and what the catalogue holds
// beyond the plain versions, put there before the window lists it.
struct DownloadWindowSetup : WindowSetup {
    std::function<void(PgTestDatabase&)> seed;
};

// What a download test works on, made before its window: a program
// directory that is the current directory, and a catalogue holding the
// versions and whatever `seed` adds.
struct DownloadGround {
    DownloadGround(const QList<Version>& versions, const std::function<void(PgTestDatabase&)>& seed);

    ProgramDirectory programDirectory;
    PgTestDatabase db;
};

// The window of CatalogueWindow on a DownloadGround, for driving the Download
// button: status texts go into the seams' log as they change, bar values into
// barValues.
class DownloadWindow : public DownloadGround, public CatalogueWindow {
public:
    explicit DownloadWindow(const QList<Version>& versions, DownloadWindowSetup setup = {});

    void showHistory(const QString& key);
    void selectRow(const QString& key);
    // Ticks select all, or else selects the row of `key`.
    void selectRowOrAll(const QString& key, bool selectAll);
    QString currentKey() const;
    // The grid's text of the listing's current row's version.
    QString shownVersionOfCurrentRow() const;

    // Ticks the box with the mouse, as the user does.
    void tickSelectAll();
    // The button's own click, through the window's wiring and error report.
    void pressDownload();
    bool inputHeldBack();

    // The server process of the download in progress (the one session on
    // the catalogue in a transaction), or 0 when no package is being fetched.
    int downloadBackend();

    QList<int> barValues;
};

// Packages that take a while to fetch; random, so the server cannot shrink them.
QByteArray largePackage();

} // namespace quorw::test
