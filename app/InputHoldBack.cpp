#include "app/InputHoldBack.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace quorw::app {

namespace {

bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::InputMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

InputHoldBack::InputHoldBack(QWidget* window) : window_(window)
{
    QCoreApplication::instance()->installEventFilter(this);
}

InputHoldBack::~InputHoldBack()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputHoldBack::eventFilter(QObject* watched, QEvent* event)
{
    if (isUserInput(event->type()) && belongsToWindow(watched))
        return true;
    return QObject::eventFilter(watched, event);
}

// The window's platform window gets the user's input first, before a press
// gives the focus to a control. A shortcut is delivered to its own object,
// whose parent is the control.
bool InputHoldBack::belongsToWindow(QObject* object) const
{
    if (!window_)
        return false;
    if (object == window_->windowHandle())
        return true;
    for (; object; object = object->parent()) {
        if (object->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(object);
            return widget == window_ || window_->isAncestorOf(widget);
        }
    }
    return false;
}

} // namespace quorw::app
