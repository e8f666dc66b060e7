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

#include <algorithm>
#include <vector>

static void initPictures()
{
    Q_INIT_RESOURCE(pictures);
}

using namespace quorw::app;
namespace catalogue = quorw::catalogue;

namespace {

constexpr int kClientWidth = 696;
constexpr int kClientHeight = 684;
constexpr int kStatusBarHeight = 20;
// The progress bar keeps its distance to the right edge (696 - 296 - 394).
constexpr int kProgressBarLeft = 296;
constexpr int kProgressBarWidth = 394;
constexpr int kProgressBarRightGap = kClientWidth - kProgressBarLeft - kProgressBarWidth;

QString instructionText()
{
    return QStringLiteral(
               "Aplicatia afiseaza implicit versiunile curente. Alegeti din grid aplicatia sau fisierul "
               "dorit si apasati download. Pentru istoria versiunilor, alegeti \n"
               "din coloana din dreapta pentru ce doriti istoria, selectati din grid si apasati "
               "download. Pentru a face download total, bifati \"Selecteaza toate\" \n"
               "si apasati download. \n"
               "Pentru informatii despre versiune apasati butonul Infoi versiune aferent fiecarei "
               "aplicatii. Pentru revenire, dati click in fereastra Info.");
}

QFont boldFont()
{
    QFont font = windowFont();
    font.setBold(true);
    return font;
}

void noScrollBars(QPlainTextEdit* edit)
{
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

} // namespace

TForm1::TForm1(QWidget* parent) : TForm1(UiSeams::real(), iniFileSettings(), parent) {}

TForm1::TForm1(UiSeams seams, SettingsSource settings, QWidget* parent)
    : QWidget(parent), seams_(seams), errorReport_(seams), settings_(std::move(settings))
{
    initPictures();
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Update QUORw v.1.4 (08.03.2017)"));
    setFont(windowFont());
    setBackgroundRole(QPalette::Button);
    resize(kClientWidth, kClientHeight);

    PgQVer.setSql(catalogue::kInitialListingSql);
    PgQInfo_Ver.setSql(catalogue::kNotesSql);
    // A NAT or VPN that forgot an idle session costs the user nothing.
    PgConnQuor_Gen.setReconnectDroppedReads(true);

    createControls();
    setTabOrder();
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

void TForm1::createControls()
{
    GroupBox1 = new QGroupBox(QStringLiteral(" Istoric pentru aplicatii si fisiere:  "), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(486, 64, 204, 595);
    GroupBox1->setFont(boldFont());
    createSelector();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setAccessibleName(QStringLiteral("Bara de stare"));

    GroupBox2 = new QGroupBox(QStringLiteral(" Versiuni aplicatii si fisiere: "), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    GroupBox2->setGeometry(3, 64, 480, 492);
    GroupBox2->setFont(boldFont());
    createGrid();

    cxButton1 = new ColouredButton(QStringLiteral("Download"), button_style::kDownload, this);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(351, 634, 123, 25);
    cxButton1->setFont(boldFont());

    cxButton2 = new ColouredButton(QStringLiteral("Afisarea Ultimelor Versiuni"), button_style::kLatestVersions, this);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(11, 634, 188, 25);
    cxButton2->setFont(boldFont());

    cxProgressBar1 = new PositionProgressBar(this);
    cxProgressBar1->setObjectName(QStringLiteral("cxProgressBar1"));
    cxProgressBar1->setAccessibleName(QStringLiteral("Progres download"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(45, 561, 125, 70);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setAccessibleName(QStringLiteral("Sigla QUORw"));
    image1Animation = new QMovie(QStringLiteral(":/pictures/logo.gif"), QByteArray(), Image1);
    image1Animation->setObjectName(QStringLiteral("image1Animation"));
    Image1->setMovie(image1Animation);
    image1Animation->jumpToFrame(0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(3, 2, 687, 60);
    Memo1->setReadOnly(true);
    Memo1->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Memo1->setFocusPolicy(Qt::StrongFocus);
    noScrollBars(Memo1);
    Memo1->setPlainText(instructionText());
    Memo1->setAccessibleName(QStringLiteral("Instructiuni"));
    QPalette memoColours = Memo1->palette();
    memoColours.setColor(QPalette::Base, window_style::kInstructionsBackground);
    Memo1->setPalette(memoColours);

    CheckBox1 = new QCheckBox(QStringLiteral(" Selecteaza toate"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setGeometry(351, 561, 123, 17);
    CheckBox1->setFont(boldFont());

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(400, 585, 27, 43);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setAccessibleName(QStringLiteral("Sageata spre Download"));
    Image2->setPixmap(QPixmap(QStringLiteral(":/pictures/arrow.jpg"))
                          .scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image2->hide();

    // Created last, so that once enlarged it lies above every other control.
    cxMemo1 = new QPlainTextEdit(this);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setGeometry(219, 562, 70, 35);
    cxMemo1->setReadOnly(true);
    cxMemo1->setFont(boldFont());
    noScrollBars(cxMemo1);
    cxMemo1->setPlainText(QStringLiteral("cxMemo1"));
    cxMemo1->setAccessibleName(QStringLiteral("Fereastra Info"));
    QPalette infoColours = cxMemo1->palette();
    infoColours.setColor(QPalette::Base, infoColours.color(QPalette::ToolTipBase));
    infoColours.setColor(QPalette::Text, infoColours.color(QPalette::ToolTipText));
    cxMemo1->setPalette(infoColours);
    cxMemo1->hide();
}

void TForm1::createSelector()
{
    for (const SelectorRow& row : kSelectorRows) {
        auto* button = new QRadioButton(QString::fromUtf8(row.caption), GroupBox1);
        button->setObjectName(QString::fromUtf8(row.objectName));
        button->setGeometry(kSelectorButtonLeft, row.top, row.width, kSelectorButtonHeight);
        // Like the original's radio buttons, an unchecked one is no tab stop:
        // Tab enters the group at the checked button only.
        button->setFocusPolicy(Qt::ClickFocus);
        this->*row.button = button;
    }
    // These two carry a bold font of their own; the others inherit the group's.
    RadioButton1->setFont(boldFont());
    RadioButton23->setFont(boldFont());

    for (const SelectorLabel& entry : kSelectorLabels) {
        auto* label = new QLabel(QString::fromUtf8(entry.caption), GroupBox1);
        label->setObjectName(QString::fromUtf8(entry.objectName));
        label->move(entry.left, entry.top);
        label->adjustSize();
        this->*entry.label = label;
    }
}

void TForm1::createGrid()
{
    cxGrid1 = new VersionsGrid(GroupBox2);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setGeometry(8, 17, 463, 464);
    cxGrid1->setAccessibleName(QStringLiteral("Versiuni"));

    cxGrid1DBTableView1 = new GridListingModel(PgQVer, this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1->setModel(cxGrid1DBTableView1);
}

void TForm1::setTabOrder()
{
    std::vector<const SelectorRow*> byTabOrder;
    for (const SelectorRow& row : kSelectorRows)
        byTabOrder.push_back(&row);
    std::ranges::sort(byTabOrder, {}, &SelectorRow::tabOrder);

    std::vector<QWidget*> chain;
    for (const SelectorRow* row : byTabOrder)
        chain.push_back(this->*row->button);
    for (QWidget* w : std::initializer_list<QWidget*>{cxGrid1, cxButton1, cxButton2, cxProgressBar1,
                                                      Memo1, CheckBox1, cxMemo1})
        chain.push_back(w);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::wireEvents()
{
    QList<QRadioButton*> enteredButtons;
    for (const SelectorRow& row : kSelectorRows) {
        QRadioButton* button = this->*row.button;
        if (row.trigger == SelectorTrigger::Enter)
            enteredButtons << button;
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

void TForm1::placeBottomBars()
{
    StatusBar1->setGeometry(0, height() - kStatusBarHeight, width(), kStatusBarHeight);
    cxProgressBar1->setGeometry(width() - kProgressBarRightGap - kProgressBarWidth,
                                height() - kStatusBarHeight, kProgressBarWidth, kStatusBarHeight);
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
