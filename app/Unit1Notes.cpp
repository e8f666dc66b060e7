#include "app/Unit1.h"

#include "app/VersionsGrid.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace catalogue = quorw::catalogue;

namespace {

constexpr int kPanelLeft = 3;
constexpr int kPanelTop = 64;
constexpr int kPanelWidth = 687;
constexpr int kPanelHeight = 594;

// Notes are stored with CR LF, LF or a lone CR; each is one line break.
QString withLineBreaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

// Hiding the panel while it holds the focus would pass the focus down the tab
// chain to the checked selector button, whose Enter handler reloads the
// listing; the focus goes back to the grid, where the press came from.
void hideNotesPanel(QPlainTextEdit* panel, QWidget* grid)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == panel || panel->isAncestorOf(focused)))
        grid->setFocus(Qt::OtherFocusReason);
    panel->hide();
}

} // namespace

void TForm1::cxGrid1DBTableView1info_verPropertiesButtonClick(QObject* /*Sender*/, int /*AButtonIndex*/)
{
    if (PgQInfo_Ver.active())
        PgQInfo_Ver.close();
    PgQInfo_Ver.setParam(QStringLiteral("p_aplicatie"), PgQVeraplicatie.asString());
    PgQInfo_Ver.setParam(QStringLiteral("p_data_ver"), PgQVerdata_ver.asTimestamp());
    PgQInfo_Ver.open();

    // The header names the listing's row, as the grid shows it; a version
    // removed since the listing was read has no notes row, and reads as empty.
    const QString header = QStringLiteral("Fereastra Info pentru versiunea: ") + PgQVeraplicatie.asString()
                           + QStringLiteral(" din ") + PgQVerdata_ver.asTimestamp().displayText();
    const catalogue::PgField modificari(PgQInfo_Ver, QStringLiteral("modificari"));
    cxMemo1->setPlainText(header + u'\n' + QStringLiteral("Modificari:") + u'\n'
                          + withLineBreaks(modificari.asString()));
    cxMemo1->setGeometry(kPanelLeft, kPanelTop, kPanelWidth, kPanelHeight);
    cxMemo1->show();
    cxMemo1->raise();
    // A keyboard or screen-reader user is taken to the notes they asked for;
    // Escape, like a click, hides them again.
    cxMemo1->setFocus(Qt::OtherFocusReason);
}

void TForm1::cxGrid1DBTableView1CellClick(QObject* /*Sender*/, const QModelIndex& /*ACellViewInfo*/,
                                          Qt::MouseButton /*AButton*/, Qt::KeyboardModifiers /*AShift*/,
                                          bool* /*AHandled*/)
{
    hideNotesPanel(cxMemo1, cxGrid1);
}

void TForm1::cxMemo1Click(QObject* /*Sender*/) { hideNotesPanel(cxMemo1, cxGrid1); }
