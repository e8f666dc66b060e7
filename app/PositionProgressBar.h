#pragma once

#include <QProgressBar>

namespace quorw::app {

// A progress bar whose position is a fraction (a run over n rows advances by
// 100 / n); the bar shows it rounded.
class PositionProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit PositionProgressBar(QWidget* parent = nullptr);

    double position() const { return position_; }
    void setPosition(double position);

private:
    double position_ = 0.0;
};

} // namespace quorw::app
