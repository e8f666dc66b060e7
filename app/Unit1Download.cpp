#include "app/Unit1.h"

#include "app/GridListingModel.h"
#include "app/InputHoldBack.h"
#include "app/PositionProgressBar.h"
#include "app/WindowInstallHost.h"

#include "install/InstallPackage.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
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

// One download run from its first step to its last. However the run ends,
// normally or by an error that goes on to the error report, it leaves the
// window usable: the download gone, the status text cleared, the user's
// input let through again, and a close the user asked for meanwhile carried
// out once the handler has returned.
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
        form_.PgQDownload.reset();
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
        PgQDownload.emplace(startSettings_.catalogue, startSettings_.publicKeys, downloadOptions_);
        // On Windows the handle owns the shell's prompts for a started package.
        // A close asked for during a fetch stops it after the slice in hand.
        WindowInstallHost host(
            seams_, [this] { return closeRequested_; }, reinterpret_cast<void*>(winId()),
            [this](std::uint64_t received, std::uint64_t total) { showDownloadProgress(received, total); });
        const QScopedValueRollback<install::InstallHost*> hostOfTheRun(installHost_, &host);
        if (CheckBox1->isChecked())
            selectAllRun(progressStep, host);
        else
            singleRowRun(host);
    }

    PgQVer.refreshRecord(kVersionColumns);
    seams_.cursor.setCursor(ScreenCursor::Default);
}

void TForm1::selectAllRun(double progressStep, install::InstallHost& host)
{
    double progressPosition = 0.0;
    cxProgressBar1->setPosition(progressPosition);
    PgQVer.first();
    while (!PgQVer.eof()) {
        cxProgressBar1->repaint();
        seams_.events.ProcessMessages();
        const QString key = prepareDownloadOfCurrentRow();
        progressFrom_ = progressPosition;
        progressSpan_ = progressStep;
        installCurrentVersion(key, install::RunMode::SelectAll, host);
        StatusBar1->clearMessage();
        progressPosition += progressStep;
        cxProgressBar1->setPosition(progressPosition);
        cxProgressBar1->repaint();
        seams_.events.ProcessMessages();
        // The user closed the window: no further row starts.
        if (closeRequested_)
            return;
        PgQVer.next();
    }
    seams_.events.ProcessMessages();
    seams_.messages.ShowMessage(completionMessage());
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

void TForm1::singleRowRun(install::InstallHost& host)
{
    seams_.cursor.setCursor(ScreenCursor::HourGlass);
    if (PgQVer.recNo() < 0) {
        seams_.messages.ShowMessage(kSelectionPrompt);
        return;
    }
    const QString key = prepareDownloadOfCurrentRow();
    // The bar follows the package's bytes from 0 to 100.
    progressFrom_ = 0.0;
    progressSpan_ = 100.0;
    cxProgressBar1->setPosition(0);
    cxProgressBar1->repaint();
    installCurrentVersion(key, install::RunMode::SingleRow, host);
    StatusBar1->clearMessage();
    cxProgressBar1->setPosition(0);
    cxProgressBar1->repaint();
}

QString TForm1::prepareDownloadOfCurrentRow()
{
    const QString key = PgQVeraplicatie.asString();
    StatusBar1->showMessage(kDownloadStatusPrefix + key);
    StatusBar1->repaint();
    return key;
}

// The package is fetched on a thread of its own and its own connection while
// the window goes on painting; what the user is told on the way (no package,
// no valid signature, the catalogue gave up) comes through the host.
void TForm1::installCurrentVersion(const QString& key, install::RunMode mode, install::InstallHost& host)
{
    PgQDownload->install(key, PgQVerdata_ver.asTimestamp(), mode, host);
    cxGrid1DBTableView1->reloadInstalledVersions();
}

void TForm1::showDownloadProgress(std::uint64_t received, std::uint64_t total)
{
    double position = progressFrom_;
    if (total > 0)
        position += progressSpan_ * (double(std::min(received, total)) / double(total));
    const int shownBefore = cxProgressBar1->value();
    cxProgressBar1->setPosition(position);
    if (cxProgressBar1->value() != shownBefore)
        cxProgressBar1->repaint();
}

void TForm1::CheckBox1Click(QObject* /*Sender*/)
{
    Image2->setVisible(CheckBox1->isChecked());
}

// Closing in the middle of a run must not leave an install half-done: a fetch
// stops after the slice in hand and leaves the old module as it was, a
// started package's wait ends as it does on any close, no further row starts,
// and the run then closes the window itself.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (downloadRunning_) {
        closeRequested_ = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}
