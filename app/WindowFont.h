#pragma once

#include <QFont>

namespace quorw::app {

// The window's font: Tahoma 11 px. Where Tahoma is not installed, Wine's
// metric-compatible Tahoma is registered when present, else a sans serif of
// similar width stands in.
QFont windowFont();

} // namespace quorw::app
