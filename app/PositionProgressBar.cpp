/*
 * Keeps the fractional position next to the bar's integer value, so steps of 100 / 3 show as 33,
 * then 67, then 100.
 */
#include "app/PositionProgressBar.h"

#include <algorithm>
#include <cmath>

namespace quorw::app {

PositionProgressBar::PositionProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setAlignment(Qt::AlignCenter);
}

void PositionProgressBar::setPosition(double position)
{
    // Clamping to the bar's 0 to 100 range keeps the stored position within it as well.
    position_ = std::clamp(position, double(minimum()), double(maximum()));
    setValue(static_cast<int>(std::lround(position_)));
}

} // namespace quorw::app
