#pragma once

#include <QFont>

namespace quorw::app {

// The window's font: Tahoma 11 px; where Tahoma is not installed, Liberation
// Sans (or DejaVu Sans) stands in.
QFont windowFont();

// The grid's rows and header: MS Sans Serif 11 px, the header bold; where it
// is not installed, Microsoft Sans Serif, made to its metrics, or else
// Liberation Sans (Arial's metrics), the nearest a Linux system has.
QFont gridFont();
QFont gridHeaderFont();

} // namespace quorw::app
