#include "Unit1.h"

#include "InputHoldBack.h"
#include "PositionProgressBar.h"
#include "WindowInstallHost.h"

#include "BackgroundWork.h"
#include "InstallPackage.h"
#include "MemoryPackageSource.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include <optional>

using namespace quorw::app;
namespace catalogue = quorw::catalogue;
namespace install = quorw::install;

namespace {

const QString kDownloadStatusPrefix = QStringLiteral("Se face download la: ");
const QString kSelectionPrompt = QStringLiteral("Selectati o aplicatie sau un fisier din grid!");
// A version is its key and its timestamp; the refresh returns to the same one.
const QStringList kVersionColumns{QStringLiteral("aplicatie"), QStringLiteral("data_ver")};

QString completionMessage()
{
    return QString::fromUtf8(install::kCompletionMessage.data(),
                             static_cast<qsizetype>(install::kCompletionMessage.size()));
}

QString vanishedVersionMessage(const QString& key, const catalogue::Timestamp& version)
{
    return QStringLiteral("Versiunea ") + key + QStringLiteral(" din ") + version.displayText()
           + QStringLiteral(" nu mai exista in catalog!");
}

// One download run from its first step to its last. However the run ends,
// normally or by an error that goes on to the error report, it leaves the
// window usable: the download query closed, the status text cleared, the
// user's input let through again, and a close the user asked for meanwhile
// carried out once the handler has returned.
class DownloadRunState {
public:
    DownloadRunState(TForm1& form, bool& running, bool& closeRequested)
        : form_(form), running_(running), closeRequested_(closeRequested)
    {
        running_ = true;
        holdBack_.emplace(&form_);
    }

    ~DownloadRunState()
    {
        form_.PgQDownload.close();
        form_.StatusBar1->clearMessage();
        holdBack_.reset();
        running_ = false;
        if (closeRequested_) {
            closeRequested_ = false;
            QTimer::singleShot(0, &form_, &QWidget::close);
        }
    }

    DownloadRunState(const DownloadRunState&) = delete;
    DownloadRunState& operator=(const DownloadRunState&) = delete;

private:
    TForm1& form_;
    bool& running_;
    bool& closeRequested_;
    std::optional<InputHoldBack> holdBack_;
};

} // namespace

void TForm1::cxButton1Click(QObject* /*Sender*/)
{
    // The user's input is held back during a run; only code could get here.
    if (downloadRunning_)
        return;

    const int rowCount = PgQVer.recordCount();
    double progressStep = 0.0;
    if (rowCount >= 1)
        progressStep = 100.0 / rowCount;

    checkedSelectorAtRunStart_ = checkedSelectorButton();
    {
        DownloadRunState run(*this, downloadRunning_, closeRequested_);
        // On Windows the handle owns the shell's prompts for a started package.
        WindowInstallHost host(seams_, [this] { return closeRequested_; },
                               reinterpret_cast<void*>(winId()));
        const QScopedValueRollback<install::InstallHost*> hostOfTheRun(installHost_, &host);
        if (CheckBox1->isChecked())
            SelectAllRun(progressStep, host);
        else
            SingleRowRun(host);
    }

    PgQVer.refreshRecord(kVersionColumns);
    seams_.cursor.setCursor(ScreenCursor::Default);
}

void TForm1::SelectAllRun(double progressStep, install::InstallHost& host)
{
    double progressPosition = 0.0;
    cxProgressBar1->setPosition(progressPosition);
    PgQVer.first();
    while (!PgQVer.eof()) {
        cxProgressBar1->repaint();
        seams_.events.processMessages();
        const QString key = PrepareDownloadOfCurrentRow();
        OpenDownloadQuery(host);
        InstallPackage(key, install::RunMode::SelectAll, host);
        StatusBar1->clearMessage();
        progressPosition += progressStep;
        cxProgressBar1->setPosition(progressPosition);
        cxProgressBar1->repaint();
        PgQDownload.close();
        seams_.events.processMessages();
        // The user closed the window: the package in hand is done, no other starts.
        if (closeRequested_)
            return;
        PgQVer.next();
    }
    seams_.events.processMessages();
    seams_.messages.showMessage(completionMessage());
    PgQVer.close();
    PgQVer.open();
    // The box's own handler is held back with every other during the run:
    // the run calls it itself.
    {
        const QSignalBlocker quiet(CheckBox1);
        CheckBox1->setChecked(false);
    }
    CheckBox1Click(CheckBox1);
}

void TForm1::SingleRowRun(install::InstallHost& host)
{
    seams_.cursor.setCursor(ScreenCursor::HourGlass);
    if (PgQVer.recNo() < 0) {
        seams_.messages.showMessage(kSelectionPrompt);
        return;
    }
    const QString key = PrepareDownloadOfCurrentRow();
    // The first pass fetches with the bar at 0; the others only move the bar.
    for (int i = 0; i <= 100; ++i) {
        cxProgressBar1->setPosition(i);
        cxProgressBar1->repaint();
        OpenDownloadQuery(host);
        // A hundred repaints in a row would hold the window still for longer
        // than the eye forgives; input stays held back meanwhile.
        if (i % 20 == 0)
            seams_.events.processMessages();
    }
    InstallPackage(key, install::RunMode::SingleRow, host);
    StatusBar1->clearMessage();
    cxProgressBar1->setPosition(0);
    cxProgressBar1->repaint();
    PgQDownload.close();
}

QString TForm1::PrepareDownloadOfCurrentRow()
{
    if (PgQDownload.active())
        PgQDownload.close();
    const QString key = PgQVeraplicatie.asString();
    PgQDownload.setParam(QStringLiteral("aplicatie"), key);
    PgQDownload.setParam(QStringLiteral("data_ver"), PgQVerdata_ver.asTimestamp());
    StatusBar1->showMessage(kDownloadStatusPrefix + key);
    StatusBar1->repaint();
    return key;
}

// A package can be large: it is fetched on a thread of its own while the
// window goes on painting. The connection is that thread's alone meanwhile,
// since the user's input is held back for the whole run.
void TForm1::OpenDownloadQuery(install::InstallHost& host)
{
    if (PgQDownload.active())
        return;
    install::RunWhileHandlingEvents(host, [this] { PgQDownload.open(); });
}

void TForm1::InstallPackage(const QString& key, install::RunMode mode, install::InstallHost& host)
{
    // The version was removed after the listing was read: the installed file
    // is left as it is rather than replaced by nothing.
    if (PgQDownload.recordCount() == 0) {
        seams_.messages.showMessage(vanishedVersionMessage(key, PgQVerdata_ver.asTimestamp()));
        return;
    }
    install::MemoryPackageSource source(PgQDownloadver.asBytes());
    const install::PackageVersion version{
        key.toStdString(), install::CanonicalVersionTime(PgQVerdata_ver.asTimestamp().serverText)};
    install::InstallPackage(version, mode, source, host);
}

void TForm1::CheckBox1Click(QObject* /*Sender*/)
{
    Image2->setVisible(CheckBox1->isChecked());
}

// Closing in the middle of a run would abandon a half-done install: the run
// finishes the package in hand and then closes the window itself.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (downloadRunning_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
