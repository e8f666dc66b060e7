#pragma once

#include <QColor>

namespace quorw::app::grid_style {

// The grid's colours (the "DevExpress" style sheet of the listing view).
inline const QColor kEvenRow{0xFF, 0xFE, 0xD9};
inline const QColor kOddRow{0xFE, 0xD5, 0x47};
inline const QColor kInactiveSelection{0xFF, 0xFE, 0xD9};
inline const QColor kRowIndicator{0xFE, 0xD5, 0x47};
inline const QColor kHeader{0x00, 0x80, 0xC0};
inline const QColor kHeaderText{Qt::white};
inline const QColor kText{Qt::black};

} // namespace quorw::app::grid_style
