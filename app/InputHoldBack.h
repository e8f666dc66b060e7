#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace quorw::app {

// While it lives, the user's input to `window` and the controls on it
// (mouse, wheel, keys, shortcuts, context menus, drops) is swallowed, so
// nothing the user does can start under a running download. Painting, timers
// and other windows, message boxes included, go on as usual.
class InputHoldBack final : public QObject {
    Q_OBJECT
public:
    explicit InputHoldBack(QWidget* window);
    ~InputHoldBack() override;
    InputHoldBack(const InputHoldBack&) = delete;
    InputHoldBack& operator=(const InputHoldBack&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool belongsToWindow(QObject* object) const;

    QPointer<QWidget> window_;
};

} // namespace quorw::app
