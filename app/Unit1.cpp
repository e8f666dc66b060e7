#include "app/Unit1.h"

#include "app/ColouredButton.h"
#include "app/GridListingModel.h"
#include "app/ListingCaptions.h"
#include "app/PositionProgressBar.h"
#include "app/SelectorEntry.h"
#include "app/SelectorTable.h"
#include "app/VersionsGrid.h"
#include "app/WindowColours.h"
#include "app/WindowFont.h"

#include "catalogue/CatalogueQueries.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QMovie>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStatusBar>

static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

using namespace quorw::app;
namespace catalogue = quorw::catalogue;

TForm1::TForm1(QWidget* parent) : TForm1(UiSeams::real(), iniFileSettings(), parent) {}

TForm1::TForm1(UiSeams seams, SettingsSource settings, QWidget* parent)
    : QWidget(parent), seams_(seams), errorReport_(seams), settings_(std::move(settings))
{
    initPictures();
    setupUi(this);
    progressBarFromRight_ = width() - cxProgressBar1->x();
    progressBarFromBottom_ = height() - cxProgressBar1->y();
    completeControls();

    PgQVer.setSql(catalogue::kInitialListingSql);
    PgQInfo_Ver.setSql(catalogue::kNotesSql);
    // A NAT or VPN that forgot an idle session costs the user nothing.
    PgConnQuor_Gen.setReconnectDroppedReads(true);

    cxGrid1DBTableView1 = new GridListingModel(PgQVer, this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->setModel(cxGrid1DBTableView1);

    wireEvents();
    placeBottomBars();
}

TForm1::~TForm1()
{
    // Controls going away move the focus; no handler runs for that.
    delete selectorEntry_;
    selectorEntry_ = nullptr;
    // The grid and its model follow PgQVer; they go before the query does.
    delete cxGrid1;
    cxGrid1 = nullptr;
    delete cxGrid1DBTableView1;
    cxGrid1DBTableView1 = nullptr;
}

TForm1::SettingsSource TForm1::iniFileSettings()
{
    return [] { return catalogue::UpdaterSettings::fromIniFile(catalogue::defaultSettingsFilePath()); };
}

void TForm1::setDownloadOptions(catalogue::PackageDownloadOptions options)
{
    downloadOptions_ = std::move(options);
}

// What the form cannot say: the fonts, whose family is chosen at run time
// (Tahoma, or a stand-in with its metrics), the pictures, and the colours
// that follow the system's.
void TForm1::completeControls()
{
    // The form makes a control bold; family and size come from here.
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);

    image1Animation = new QMovie(QStringLiteral(":/pictures/logo.gif"), QByteArray(), Image1);
    image1Animation->setObjectName(QStringLiteral("image1Animation"));
    Image1->setMovie(image1Animation);
    image1Animation->jumpToFrame(0);
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/arrow.jpg"))
                          .scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    QPalette infoColours = cxMemo1->palette();
    infoColours.setColor(QPalette::Base, infoColours.color(QPalette::ToolTipBase));
    infoColours.setColor(QPalette::Text, infoColours.color(QPalette::ToolTipText));
    cxMemo1->setPalette(infoColours);
}

void TForm1::wireEvents()
{
    QList<QRadioButton*> enteredButtons;
    for (const SelectorRow& row : kSelectorRows) {
        QRadioButton* button = this->*row.button;
        if (row.trigger == SelectorTrigger::Enter)
            enteredButtons << button;
        // Only the checked button is a tab stop, so Tab enters the selector
        // where the user's choice is and passes it by while there is none.
        connect(button, &QRadioButton::toggled, this, [this, button](bool checked) {
            button->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
            // Only a screen reader's action gets a check through during a
            // run; it is undone, as the user's other input is held back.
            if (checked && handlersHeldBack())
                showSelectorChecked(checkedSelectorAtRunStart_);
        });
    }
    selectorEntry_ = new SelectorEntry(this, enteredButtons,
                                       [this](QRadioButton* button) { return enterSelectorButton(button); });
    connect(RadioButton22, &QRadioButton::toggled, this, [this](bool checked) {
        if (checked)
            guarded([this] { RadioButton22Click(RadioButton22); });
    });
    connect(cxButton1, &QPushButton::clicked, this, [this] { guarded([this] { cxButton1Click(cxButton1); }); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { guarded([this] { cxButton2Click(cxButton2); }); });
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool checked) {
        if (handlersHeldBack()) {
            const QSignalBlocker quiet(CheckBox1);
            CheckBox1->setChecked(!checked);
            return;
        }
        guarded([this] { CheckBox1Click(CheckBox1); });
    });
    cxMemo1->viewport()->installEventFilter(this);
    cxMemo1->installEventFilter(this);

    connect(cxGrid1, &VersionsGrid::cellClicked, this,
            [this](const QModelIndex& cell, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
                guarded([&] {
                    bool handled = false;
                    cxGrid1DBTableView1CellClick(cxGrid1, cell, button, modifiers, &handled);
                });
            });
    connect(cxGrid1, &VersionsGrid::infoButtonClicked, this, [this] {
        guarded([this] { cxGrid1DBTableView1info_verPropertiesButtonClick(cxGrid1, 0); });
    });

    // The grid's current row and the listing's current row are one.
    connect(cxGrid1DBTableView1, &catalogue::ListingModel::currentRowChanged, cxGrid1,
            &VersionsGrid::showCurrentRow);
    connect(cxGrid1DBTableView1, &QAbstractItemModel::modelReset, this,
            [this] { cxGrid1->showCurrentRow(PgQVer.recNo()); });
    connect(cxGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && current.row() != PgQVer.recNo())
                    guarded([&] { PgQVer.setRecNo(current.row()); });
            });
}

bool TForm1::enterSelectorButton(QRadioButton* button)
{
    if (handlersHeldBack())
        return false;
    for (const SelectorRow& row : kSelectorRows) {
        if (this->*row.button == button) {
            guarded([&] { (this->*row.handler)(button); });
            break;
        }
    }
    return true;
}

QRadioButton* TForm1::checkedSelectorButton() const
{
    for (const SelectorRow& row : kSelectorRows) {
        if ((this->*row.button)->isChecked())
            return this->*row.button;
    }
    return nullptr;
}

// Checks `checked` alone (none for null) without raising any handler.
void TForm1::showSelectorChecked(QRadioButton* checked)
{
    for (const SelectorRow& row : kSelectorRows) {
        QRadioButton* button = this->*row.button;
        const QSignalBlocker quiet(button);
        button->setAutoExclusive(false);
        button->setChecked(button == checked);
        button->setAutoExclusive(true);
        button->setFocusPolicy(button == checked ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && watched == cxMemo1->viewport()
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        guarded([this] { cxMemo1Click(cxMemo1); });
    } else if (event->type() == QEvent::KeyPress && watched == cxMemo1
               && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // The keyboard's way to close the panel, as a click is the mouse's.
        guarded([this] { cxMemo1Click(cxMemo1); });
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!shown_ && !event->spontaneous()) {
        shown_ = true;
        centreOnScreen();
        guarded([this] { FormShow(this); });
    }
    QWidget::showEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeBottomBars();
}

// The status bar stays docked to the bottom edge and the progress bar keeps
// its distance to the bottom right corner, as the form placed them.
void TForm1::placeBottomBars()
{
    StatusBar1->setGeometry(0, height() - StatusBar1->height(), width(), StatusBar1->height());
    cxProgressBar1->move(width() - progressBarFromRight_, height() - progressBarFromBottom_);
}

void TForm1::centreOnScreen()
{
    if (parentWidget() || !screen())
        return;
    const QRect desktop = screen()->availableGeometry();
    move(desktop.center() - QPoint(width() / 2, height() / 2));
}

void TForm1::FormShow(QObject* /*Sender*/)
{
    if (PgConnQuor_Gen.connected())
        PgConnQuor_Gen.disconnect();
    try {
        startSettings_ = settings_();
        PgConnQuor_Gen.setSettings(startSettings_.catalogue);
        PgConnQuor_Gen.connect();
    } catch (const std::exception& error) {
        seams_.messages.ShowMessage(QString::fromUtf8(error.what()).trimmed());
    }
    // One attempt and one box: without a catalogue the window is of no use,
    // so the start ends here and the process reports the failure.
    if (!PgConnQuor_Gen.connected()) {
        startFailed_ = true;
        return;
    }

    PgQVer.setSql(catalogue::kLatestVersionsSql);
    GroupBox2->setTitle(kLatestVersionsCaption);
    image1Animation->start();
    PgQVer.open();
    cxGrid1->setFocus(Qt::OtherFocusReason);
}
