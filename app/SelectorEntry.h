#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

class QRadioButton;
class QWidget;

namespace quorw::app {

// Tells when the user enters a selector button: the window's focus widget
// becomes that button (a click, Tab, Backtab, an arrow key), or a click checks
// it. Once per gesture, whatever the order in which the platform reports the
// click, the focus and the window's activation: a click on a window that is
// not active moves its focus without a focus event, and the activation that
// may follow reports the focus as regained. A window that is only activated
// again keeps its focus widget, so it enters nothing.
class SelectorEntry final : public QObject {
    Q_OBJECT
public:
    // Runs the button's handler; false when it was held back.
    using Enter = std::function<bool(QRadioButton*)>;

    SelectorEntry(QWidget* window, QList<QRadioButton*> buttons, Enter enter);
    ~SelectorEntry() override;
    SelectorEntry(const SelectorEntry&) = delete;
    SelectorEntry& operator=(const SelectorEntry&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRadioButton* enterable(QObject* object) const;
    QRadioButton* focusMayHaveMoved();
    void checkedChanged(QRadioButton* button, bool checked);

    QPointer<QWidget> window_;
    QList<QRadioButton*> buttons_;
    Enter enter_;
    // The window's focus widget when last looked at.
    QPointer<QWidget> focus_;
    // Entered by a press on it while unchecked: the release will check it.
    QPointer<QRadioButton> checkFollows_;
    // Entered by a check while the focus was elsewhere: the focus may follow.
    QPointer<QRadioButton> focusFollows_;
};

} // namespace quorw::app
