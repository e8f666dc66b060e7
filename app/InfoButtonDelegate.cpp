/*
 * Draws the info column's cell as a push button in the view's own style, falling back to the
 * application style when there is no widget; the only state per cell is whether it is the pressed
 * one, which draws sunken.
 */
#include "app/InfoButtonDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace quorw::app {

QString InfoButtonDelegate::buttonText()
{
    return QStringLiteral("Info versiune");
}

void InfoButtonDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    QStyleOptionButton button;
    button.direction = option.direction;
    button.rect = option.rect;
    button.text = buttonText();
    button.fontMetrics = option.fontMetrics;
    button.palette = option.palette;
    button.state = QStyle::State_Enabled;
    // An invalid persistent index, as when the pressed row has been removed, leaves every button
    // raised.
    button.state |= (pressed_.isValid() && pressed_ == index) ? QStyle::State_Sunken
                                                              : QStyle::State_Raised;
    if (option.state & QStyle::State_HasFocus)
        button.state |= QStyle::State_HasFocus;

    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // Saving and restoring keeps the font change from reaching the other cells painted with the
    // same painter.
    painter->save();
    painter->setFont(option.font);
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    painter->restore();
}

} // namespace quorw::app
