#pragma once

#include <QFont>

namespace quorw::app {

// The window's font: Tahoma 11 px; where Tahoma is not installed, Liberation
// Sans (or DejaVu Sans) stands in.
QFont windowFont();

} // namespace quorw::app
