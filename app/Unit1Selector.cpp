/*
 * Each radio-button handler finds its own row of kSelectorRows by comparing member-function
 * pointers, then runs showPackageHistory for that row. That sequence sets the hourglass cursor,
 * puts every selector back to the plain style and underlines the chosen button, reopens PgQVer on
 * the history SQL with the row's key, and titles GroupBox2 with that key. cxButton2Click does the
 * reverse: plain styles, the latest-versions caption, every selector unchecked, and PgQVer
 * reopened on the latest-versions SQL. PlainSelectorStyle is file-wide state that is assigned just
 * before each ResetSelectorStyles call.
 */
#include "app/Unit1.h"

#include "app/ListingCaptions.h"
#include "app/SelectorTable.h"

#include "catalogue/CatalogueQueries.h"

#include <QGroupBox>
#include <QRadioButton>

#include <stdexcept>

using namespace quorw::app;
namespace catalogue = quorw::catalogue;

namespace {

constexpr FontStyles kPlainStyle = FontStyle::Bold;
// Both styles are bold, so the marked button differs from the others only by its underline.
constexpr FontStyles kMarkedStyle = FontStyle::Bold | FontStyle::Underline;

// Handed to ResetSelectorStyles by every caller, set to the plain style just
// before each call.
FontStyles PlainSelectorStyle;

// All four flags are written on every call, so giving the plain style also clears an underline
// left by an earlier marking. The rest of the button's font, such as family and size, is kept.
void giveStyle(QRadioButton* button, FontStyles style)
{
    QFont font = button->font();
    font.setBold(style.testFlag(FontStyle::Bold));
    font.setItalic(style.testFlag(FontStyle::Italic));
    font.setUnderline(style.testFlag(FontStyle::Underline));
    font.setStrikeOut(style.testFlag(FontStyle::StrikeOut));
    button->setFont(font);
}

// A linear search that compares member-function pointers. A handler with no row in the table
// throws std::logic_error rather than falling back to some other row.
const SelectorRow& selectorRowOf(void (TForm1::*handler)(QObject*))
{
    for (const SelectorRow& row : kSelectorRows) {
        if (row.handler == handler)
            return row;
    }
    throw std::logic_error("selector handler missing from the selector table");
}

// The nine steps every selector handler runs for its own row of the table.
void showPackageHistory(TForm1& form, const SelectorRow& row)
{
    CursorControl& cursor = form.seams().cursor;
    cursor.setCursor(ScreenCursor::HourGlass);
    PlainSelectorStyle = kPlainStyle;
    form.ResetSelectorStyles(PlainSelectorStyle);
    // This must come after the reset, which styles every row's button including this one; in the
    // other order the underline would be wiped at once.
    giveStyle(form.*row.button, kMarkedStyle);
    // The query is closed before its SQL and parameter change and opened only once both are set.
    if (form.PgQVer.active())
        form.PgQVer.close();
    form.PgQVer.setSql(catalogue::kHistorySql);
    const QString keyParam = QStringLiteral("p_aplicatie");
    form.PgQVer.setParam(keyParam, row.packageKeyText());
    // The title is read back from the query's own parameter. std::get throws
    // std::bad_variant_access if that parameter does not hold a QString.
    form.GroupBox2->setTitle(kHistoryCaptionPrefix + std::get<QString>(form.PgQVer.param(keyParam)));
    form.PgQVer.open();
    cursor.setCursor(ScreenCursor::Default);
}

void showPackageHistoryOf(TForm1& form, void (TForm1::*handler)(QObject*))
{
    showPackageHistory(form, selectorRowOf(handler));
}

} // namespace

void TForm1::RadioButton1Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton1Enter); }
void TForm1::RadioButton2Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton2Enter); }
void TForm1::RadioButton3Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton3Enter); }
void TForm1::RadioButton4Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton4Enter); }
void TForm1::RadioButton5Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton5Enter); }
void TForm1::RadioButton6Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton6Enter); }
void TForm1::RadioButton7Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton7Enter); }
void TForm1::RadioButton8Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton8Enter); }
void TForm1::RadioButton9Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton9Enter); }
void TForm1::RadioButton10Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton10Enter); }
void TForm1::RadioButton11Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton11Enter); }
void TForm1::RadioButton12Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton12Enter); }
void TForm1::RadioButton13Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton13Enter); }
void TForm1::RadioButton14Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton14Enter); }
void TForm1::RadioButton15Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton15Enter); }
void TForm1::RadioButton16Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton16Enter); }
void TForm1::RadioButton17Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton17Enter); }
void TForm1::RadioButton18Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton18Enter); }
void TForm1::RadioButton19Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton19Enter); }
void TForm1::RadioButton20Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton20Enter); }
void TForm1::RadioButton21Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton21Enter); }
// The same steps as the Enter handlers above; this button's handler runs on its click instead.
void TForm1::RadioButton22Click(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton22Click); }
void TForm1::RadioButton23Enter(QObject* /*Sender*/) { showPackageHistoryOf(*this, &TForm1::RadioButton23Enter); }

// Switches the grid back from one key's history to the latest version of every key, clearing every
// trace of a selection.
void TForm1::cxButton2Click(QObject* /*Sender*/)
{
    PlainSelectorStyle = kPlainStyle;
    ResetSelectorStyles(PlainSelectorStyle);
    GroupBox2->setTitle(kLatestVersionsCaption);
    if (PgQVer.active())
        PgQVer.close();
    // A radio group will not uncheck its last checked button; lifting the
    // exclusivity for the moment does, and unchecking raises no handler
    // (RadioButton22's runs only on becoming checked).
    for (const SelectorRow& row : kSelectorRows) {
        QRadioButton* button = this->*row.button;
        button->setAutoExclusive(false);
        button->setChecked(false);
        // Exclusivity is restored for each button right after unchecking it, so later clicks still
        // leave only one button checked.
        button->setAutoExclusive(true);
    }
    // The query is reopened only after every selector has been unchecked.
    PgQVer.setSql(catalogue::kLatestVersionsSql);
    PgQVer.open();
}

// Gives the same style to every row's button, including one that showPackageHistory is about to
// mark.
void TForm1::ResetSelectorStyles(FontStyles style)
{
    for (const SelectorRow& row : kSelectorRows)
        giveStyle(this->*row.button, style);
}
