#pragma once

#include <QFlags>

namespace quorw::app {

// A font-style set, with the values the selector's styles are known by
// (bold alone is 1, bold and underlined is 5).
enum class FontStyle { Bold = 1, Italic = 2, Underline = 4, StrikeOut = 8 };
Q_DECLARE_FLAGS(FontStyles, FontStyle)
Q_DECLARE_OPERATORS_FOR_FLAGS(FontStyles)

} // namespace quorw::app
