#pragma once

#include <QString>

#include <array>

class QLabel;
class QObject;
class QRadioButton;
class TForm1;

namespace quorw::app {

// The event that runs a selector button's handler: gaining the focus, or
// becoming checked.
enum class SelectorTrigger { Enter, Click };

struct SelectorRow {
    int row;                          // display order, top to bottom
    const char* objectName;
    QRadioButton* TForm1::*button;
    void (TForm1::*handler)(QObject* Sender);
    const char* caption;
    int top;
    int width;
    int tabOrder;
    SelectorTrigger trigger;
    const char* packageKey;

    QString packageKeyText() const { return QString::fromUtf8(packageKey); }
};

struct SelectorLabel {
    const char* objectName;
    QLabel* TForm1::*label;
    const char* caption;
    int left;
    int top;
};

inline constexpr int kSelectorButtonLeft = 16;
inline constexpr int kSelectorButtonHeight = 17;

extern const std::array<SelectorRow, 23> kSelectorRows;
extern const std::array<SelectorLabel, 2> kSelectorLabels;

} // namespace quorw::app
