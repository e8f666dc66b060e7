/*
 * Reports each entry into a selector button once, whether it arrives as a focus change, as a press
 * seen before any focus event, or as a check. Focus changes come from the application's
 * focusChanged signal and from an application-wide event filter on presses and wheel events inside
 * the window; checks come from each button's toggled signal. Both paths meet in focusMayHaveMoved,
 * which compares the focus widget with focus_. checkFollows_ and focusFollows_ remember an entry
 * already reported, so the check or focus that follows it in the same gesture is not reported
 * again.
 */
#include "app/SelectorEntry.h"

#include <QApplication>
#include <QEvent>
#include <QRadioButton>

namespace quorw::app {

SelectorEntry::SelectorEntry(QWidget* window, QList<QRadioButton*> buttons, Enter enter)
    : QObject(window),
      window_(window),
      buttons_(std::move(buttons)),
      enter_(std::move(enter)),
      focus_(window->focusWidget())
{
    connect(qApp, &QApplication::focusChanged, this, [this] { focusMayHaveMoved(); });
    for (QRadioButton* button : std::as_const(buttons_)) {
        connect(button, &QAbstractButton::toggled, this,
                [this, button](bool checked) { checkedChanged(button, checked); });
    }
    QCoreApplication::instance()->installEventFilter(this);
}

SelectorEntry::~SelectorEntry()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool SelectorEntry::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // A key starts a gesture of its own (Space checks, an arrow moves on).
        checkFollows_ = nullptr;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // By now the press has given the focus, also in a window that is not
        // active, where no focus event says so.
        if (window_ && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget == window_ || window_->isAncestorOf(widget))
                focusMayHaveMoved();
        }
        break;
    default:
        break;
    }
    // The filter only watches and never consumes an event.
    return false;
}

QRadioButton* SelectorEntry::enterable(QObject* object) const
{
    for (QRadioButton* button : buttons_) {
        if (button == object)
            return button;
    }
    return nullptr;
}

// Returns the button entered, if any.
QRadioButton* SelectorEntry::focusMayHaveMoved()
{
    if (!window_)
        return nullptr;
    QWidget* now = window_->focusWidget();
    // An unchanged focus, as after the window is only activated again, enters nothing.
    if (now == focus_)
        return nullptr;
    focus_ = now;
    checkFollows_ = nullptr;
    QRadioButton* button = enterable(now);
    // A button whose own check already ran the handler, and whose focus has now followed, is not
    // entered twice.
    const bool enteredByItsCheck = button && button == focusFollows_;
    focusFollows_ = nullptr;
    if (!button || enteredByItsCheck)
        return nullptr;
    if (!button->isChecked())
        checkFollows_ = button;
    // When the handler holds back, the check that follows is reported as an entry of its own.
    if (!enter_(button))
        checkFollows_ = nullptr;
    return button;
}

void SelectorEntry::checkedChanged(QRadioButton* button, bool checked)
{
    if (!checked) {
        if (focusFollows_ == button)
            focusFollows_ = nullptr;
        return;
    }
    // The check may be the first sign that the focus moved to this button, and then the handler
    // has already run.
    if (focusMayHaveMoved() == button)
        return;
    if (checkFollows_ == button) {
        checkFollows_ = nullptr;
        return;
    }
    checkFollows_ = nullptr;
    // The focus can follow only when it is somewhere else; a button that already has the focus
    // leaves nothing to wait for.
    const bool focused = window_ && window_->focusWidget() == button;
    if (enter_(button) && !focused)
        focusFollows_ = button;
}

} // namespace quorw::app
