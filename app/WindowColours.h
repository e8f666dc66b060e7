#pragma once

#include <QColor>

namespace quorw::app {

// The grid's colours: rows in pale yellow and amber by turns, a blue header.
namespace grid_style {
inline const QColor kEvenRow{0xFF, 0xFE, 0xD9};
inline const QColor kOddRow{0xFE, 0xD5, 0x47};
inline const QColor kInactiveSelection{0xFF, 0xFE, 0xD9};
inline const QColor kRowIndicator{0xFE, 0xD5, 0x47};
inline const QColor kHeader{0x00, 0x80, 0xC0};
inline const QColor kHeaderText{Qt::white};
inline const QColor kText{Qt::black};
// The row indicator of the installed version.
inline const QColor kInstalledMark{0x1E, 0x7B, 0x34};
inline const QColor kInstalledMarkText{Qt::white};
} // namespace grid_style

// A push button's face in each state, and its caption.
struct ButtonColours {
    QColor face;
    QColor text;
    QColor hot;     // face under the mouse
    QColor pressed; // face while held down
};

} // namespace quorw::app
