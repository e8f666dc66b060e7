#pragma once

#include "app/ErrorReport.h"
#include "app/FontStyles.h"
#include "app/SettingsSource.h"
#include "app/UiSeams.h"
#include "app/VersionInstaller.h"
#include "app/ui_Unit1.h"
#include "catalogue/ListingModel.h"
#include "catalogue/PackageDownload.h"
#include "catalogue/PgConnection.h"
#include "catalogue/PgQuery.h"
#include "catalogue/UpdaterSettings.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QMovie;
class QRadioButton;

namespace quorw::install {
class InstallHost;
enum class RunMode;
} // namespace quorw::install

namespace quorw::app {
class GridListingModel;
class SelectorEntry;
} // namespace quorw::app

// The updater's one window. Its controls come from the form app/Unit1.ui
// (the Ui::TForm1 part: GroupBox1, RadioButton1 ... cxMemo1); the catalogue
// connection and its queries live here too. The handlers are defined in
// Unit1.cpp (start-up), Unit1Selector.cpp, Unit1Notes.cpp and Unit1Download.cpp.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    using SettingsSource = quorw::app::SettingsSource;

    // The real seams and UpdateQUORw.ini beside the executable.
    explicit TForm1(QWidget* parent = nullptr);
    TForm1(quorw::app::UiSeams seams, SettingsSource settings, QWidget* parent = nullptr);
    ~TForm1() override;

    static SettingsSource iniFileSettings();

    // Whether FormShow found the catalogue unreachable; the process then ends
    // with startExitCode() without entering the message loop.
    bool startFailed() const { return startFailed_; }
    int startExitCode() const { return startFailed_ ? 1 : 0; }

    const quorw::app::UiSeams& seams() const { return seams_; }

    // How a package is fetched: slice size and reconnects. The defaults suit
    // a catalogue reached over the internet.
    void setDownloadOptions(quorw::catalogue::PackageDownloadOptions options);

    // The one way an event handler runs: inside the generic error report, and
    // never while a download run is in progress, whichever way the user's
    // gesture came in (the run calls what it needs itself). True when the
    // handler ran to its end.
    template <class Handler>
    bool guarded(Handler&& handler) noexcept
    {
        if (handlersHeldBack())
            return false;
        return errorReport_.run(std::forward<Handler>(handler));
    }

    bool handlersHeldBack() const { return downloadRunning_; }

    // The install core's view of the window while a download run is in
    // progress (its messages, its waits, the owner of a started package);
    // null between runs.
    const quorw::install::InstallHost* installHost() const { return installHost_; }

public slots:
    void RadioButton1Enter(QObject* Sender);
    void RadioButton2Enter(QObject* Sender);
    void RadioButton3Enter(QObject* Sender);
    void RadioButton4Enter(QObject* Sender);
    void RadioButton5Enter(QObject* Sender);
    void RadioButton6Enter(QObject* Sender);
    void RadioButton7Enter(QObject* Sender);
    void RadioButton8Enter(QObject* Sender);
    void RadioButton9Enter(QObject* Sender);
    void RadioButton10Enter(QObject* Sender);
    void RadioButton11Enter(QObject* Sender);
    void RadioButton12Enter(QObject* Sender);
    void RadioButton13Enter(QObject* Sender);
    void RadioButton14Enter(QObject* Sender);
    void RadioButton15Enter(QObject* Sender);
    void RadioButton16Enter(QObject* Sender);
    void RadioButton17Enter(QObject* Sender);
    void RadioButton18Enter(QObject* Sender);
    void RadioButton19Enter(QObject* Sender);
    void RadioButton20Enter(QObject* Sender);
    void RadioButton21Enter(QObject* Sender);
    void FormShow(QObject* Sender);
    void cxButton1Click(QObject* Sender);
    void cxButton2Click(QObject* Sender);
    void RadioButton22Click(QObject* Sender);
    void CheckBox1Click(QObject* Sender);
    void RadioButton23Enter(QObject* Sender);
    void cxGrid1DBTableView1info_verPropertiesButtonClick(QObject* Sender, int AButtonIndex);
    void cxGrid1DBTableView1CellClick(QObject* Sender, const QModelIndex& ACellViewInfo,
                                      Qt::MouseButton AButton, Qt::KeyboardModifiers AShift,
                                      bool* AHandled);
    void cxMemo1Click(QObject* Sender);

public:
    // Gives `style` to the font of every selector button.
    void ResetSelectorStyles(quorw::app::FontStyles style);

    quorw::catalogue::PgConnection PgConnQuor_Gen;
    quorw::catalogue::PgQuery PgQVer{PgConnQuor_Gen};
    quorw::catalogue::PgField PgQVeraplicatie{PgQVer, QStringLiteral("aplicatie")};
    quorw::catalogue::PgField PgQVerdata_ver{PgQVer, QStringLiteral("data_ver")};
    // The grid's data-bound view of PgQVer (the data source PgDSVer included):
    // it follows every open, close and move of the listing.
    quorw::app::GridListingModel* cxGrid1DBTableView1 = nullptr;
    static constexpr int cxGrid1DBTableView1aplicatie = quorw::catalogue::ListingModel::Aplicatie;
    static constexpr int cxGrid1DBTableView1data_ver = quorw::catalogue::ListingModel::DataVer;

    // The download of the run in progress, on a connection of its own, with
    // the settings and keys the window started with; none between runs.
    std::optional<quorw::app::VersionInstaller> PgQDownload;
    // The logo's animation, shown by Image1.
    QMovie* image1Animation = nullptr;
    static constexpr int cxGrid1DBTableView1info_ver = quorw::catalogue::ListingModel::InfoVer;
    quorw::catalogue::PgQuery PgQInfo_Ver{PgConnQuor_Gen};
    quorw::catalogue::PgField PgQVerinfo_ver{PgQVer, QStringLiteral("info_ver")};

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void completeControls();
    void wireEvents();
    bool enterSelectorButton(QRadioButton* button);
    QRadioButton* checkedSelectorButton() const;
    void showSelectorChecked(QRadioButton* checked);
    void placeBottomBars();
    void centreOnScreen();

    // The download run (Unit1Download.cpp).
    void selectAllRun(double progressStep, quorw::install::InstallHost& host);
    void singleRowRun(quorw::install::InstallHost& host);
    QString prepareDownloadOfCurrentRow();
    void installCurrentVersion(const QString& key, quorw::install::RunMode mode,
                               quorw::install::InstallHost& host);
    void showDownloadProgress(std::uint64_t received, std::uint64_t total);

    quorw::app::UiSeams seams_;
    quorw::app::ErrorReport errorReport_;
    quorw::app::SelectorEntry* selectorEntry_ = nullptr;
    SettingsSource settings_;
    // What the settings said when the window was shown; every run uses them.
    quorw::catalogue::UpdaterSettings startSettings_;
    quorw::catalogue::PackageDownloadOptions downloadOptions_;
    bool shown_ = false;
    bool startFailed_ = false;
    bool downloadRunning_ = false;
    quorw::install::InstallHost* installHost_ = nullptr;
    // What the selector showed when the run began: a check that comes in
    // meanwhile is held back like any other input.
    QRadioButton* checkedSelectorAtRunStart_ = nullptr;
    bool closeRequested_ = false;
    // Where the form put the progress bar, from the bottom right corner.
    int progressBarFromRight_ = 0;
    int progressBarFromBottom_ = 0;
    // The part of the bar the package in hand fills as its bytes arrive.
    double progressFrom_ = 0.0;
    double progressSpan_ = 100.0;
};
