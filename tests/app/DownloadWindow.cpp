/*
 * Sets up the ground for download tests: a temporary folder made current while the test runs, a
 * catalogue seeded with versions, and a CatalogueWindow on it. The window also logs status bar
 * texts and collects progress bar values. DownloadWindow inherits DownloadGround before
 * CatalogueWindow, so the database is filled before the window's first listing. pressDownload
 * clears both records, so each run's log starts empty.
 */
#include "tests/app/DownloadWindow.h"

#include "app/PositionProgressBar.h"
#include "app/SelectorTable.h"
#include "app/VersionsGrid.h"
#include "tests/app/CatalogueWindow.h"

#include "catalogue/CatalogueQueries.h"
#include "install/TemporaryNames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>

#include <libpq-fe.h>

namespace quorw::test {

// The previous current folder is saved before switching, so the destructor can restore it.
ProgramDirectory::ProgramDirectory() : previous_(QDir::currentPath())
{
    if (!dir_.isValid() || !QDir::setCurrent(dir_.path()))
        qFatal("no temporary program directory");
}

ProgramDirectory::~ProgramDirectory() { QDir::setCurrent(previous_); }

bool ProgramDirectory::exists(const QString& name) const { return QFile::exists(path(name)); }

QByteArray ProgramDirectory::read(const QString& name) const
{
    QFile file(path(name));
    // An absent or unreadable file reads as "<missing>", which no empty file matches.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void ProgramDirectory::write(const QString& name, const QByteArray& content) const
{
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(name));
}

QStringList ProgramDirectory::entries() const
{
    // Hidden entries are listed too, sorted by name.
    return QDir(dir_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

QStringList ProgramDirectory::temporaryFiles() const
{
    QStringList out;
    for (const QString& name : entries())
        if (install::isTemporaryName(name.toStdString()))
            out << name;
    return out;
}

qint64 ProgramDirectory::temporaryFileSize(const QString& fileName) const
{
    // Returns the size of the first temporary file whose name starts with the prefix made for
    // fileName, or -1 when there is none.
    const QString prefix = QString::fromStdString(install::temporaryNamePrefix(fileName.toStdString()));
    for (const QString& name : temporaryFiles())
        if (name.startsWith(prefix))
            return QFileInfo(path(name)).size();
    return -1;
}

DownloadGround::DownloadGround(const QList<Version>& versions, const std::function<void(PgTestDatabase&)>& seed)
{
    for (const Version& v : versions)
        db.insert(v.key, v.time, QStringLiteral("note"), v.package);
    if (seed)
        seed(db);
}

DownloadWindow::DownloadWindow(const QList<Version>& versions, DownloadWindowSetup setup)
    : DownloadGround(versions, setup.seed), CatalogueWindow(db, std::move(setup))
{
    // Status texts go into the seams' log with a "status:" prefix, in the order they occur. form()
    // is the connection context, so both connections end with the window.
    QObject::connect(form().StatusBar1, &QStatusBar::messageChanged, &form(),
                     [this](const QString& text) { seams.log << QStringLiteral("status:") + text; });
    QObject::connect(form().cxProgressBar1, &QProgressBar::valueChanged, &form(),
                     [this](int value) { barValues << value; });
}

void DownloadWindow::showHistory(const QString& key)
{
    form().PgQVer.setSql(catalogue::kHistorySql);
    form().PgQVer.setParam(QStringLiteral("p_aplicatie"), key);
    form().PgQVer.open();
}

void DownloadWindow::selectRow(const QString& key)
{
    const int row = int(listedKeys().indexOf(key));
    if (row < 0)
        qFatal("%s is not listed", qPrintable(key));
    // Moves the listing's current record; the key's position comes from listedKeys, which is in
    // listing order.
    form().PgQVer.setRecNo(row);
}

void DownloadWindow::selectRowOrAll(const QString& key, bool selectAll)
{
    if (selectAll)
        tickSelectAll();
    else
        selectRow(key);
}

QString DownloadWindow::currentKey() const { return form().PgQVeraplicatie.asString(); }

QString DownloadWindow::shownVersionOfCurrentRow() const
{
    const QAbstractItemModel* model = form().cxGrid1->model();
    return model->index(form().PgQVer.recNo(), catalogue::ListingModel::DataVer).data().toString();
}

void DownloadWindow::tickSelectAll() { QTest::mouseClick(form().CheckBox1, Qt::LeftButton, {}, QPoint(6, 8)); }

void DownloadWindow::pressDownload()
{
    seams.log.clear();
    barValues.clear();
    form().cxButton1->click();
}

bool DownloadWindow::inputHeldBack()
{
    // The spy counts clicked signals. None after a real click means the window is holding input
    // back.
    QSignalSpy clicked(form().cxButton2, &QPushButton::clicked);
    QTest::mouseClick(form().cxButton2, Qt::LeftButton);
    return clicked.isEmpty();
}

int DownloadWindow::downloadBackend()
{
    // The window's listing connection stands idle during a run; the download
    // holds its snapshot from its first statement to its last.
    const int listing = form().PgConnQuor_Gen.connected() ? PQbackendPID(form().PgConnQuor_Gen.handle()) : 0;
    // Picks the other sessions of this database with an open transaction, leaving out the test's
    // own session and the listing's. The first one is taken as the download's, and 0 is returned
    // when there is none.
    const catalogue::PgResult sessions = db.exec(
        QStringLiteral("select pid from pg_stat_activity where datname = current_database()"
                       " and pid <> pg_backend_pid() and pid <> $1::integer and xact_start is not null"),
        {std::to_string(listing)});
    if (sessions.rowCount() == 0)
        return 0;
    return QByteArray(sessions.text(0, 0).data(), qsizetype(sessions.text(0, 0).size())).toInt();
}

QList<Version> threeModules(const QString& largeKey)
{
    QList<Version> versions{{QStringLiteral("Customers"), QStringLiteral("2017-01-01 10:00:00"), "customers"},
                            {QStringLiteral("Ledger"), QStringLiteral("2017-03-08 10:15:30"), "ledger"},
                            {QStringLiteral("Treasury"), QStringLiteral("2017-02-27 15:48:20"), "treasury"}};
    for (Version& v : versions)
        if (v.key == largeKey)
            v.package = largePackage();
    return versions;
}

QByteArray largePackage()
{
    // Built once per test program: 64 MiB filled by fillRange with size/4 32-bit words from a
    // fixed seed, so every run and every test sees the same bytes.
    static const QByteArray package = [] {
        QByteArray bytes(64 << 20, Qt::Uninitialized);
        QRandomGenerator generator(20170308);
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
        return bytes;
    }();
    return package;
}

} // namespace quorw::test
