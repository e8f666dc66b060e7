#pragma once

#include <QString>

#include <array>

class QObject;
class QRadioButton;
class TForm1;

namespace quorw::app {

// The event that runs a selector button's handler: gaining the focus, or
// becoming checked.
enum class SelectorTrigger { Enter, Click };

// One button of the selector, top to bottom: the package key whose history it
// lists and the handler that does so. Where the button stands, its caption
// and its place in the tab order are the window form's (app/Unit1.ui).
struct SelectorRow {
    QRadioButton* TForm1::*button;
    void (TForm1::*handler)(QObject* Sender);
    SelectorTrigger trigger;
    const char* packageKey;

    QString packageKeyText() const { return QString::fromUtf8(packageKey); }
};

extern const std::array<SelectorRow, 23> kSelectorRows;

} // namespace quorw::app
