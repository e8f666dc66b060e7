/*
 * Paints a QPushButton itself from four colours. currentFace picks the face colour for the
 * button's state, and paintEvent draws a gradient face, a darker border, a caption with a white
 * halo and the style's focus frame. Each setter stores one colour and schedules a repaint.
 */
#include "app/ColouredButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace quorw::app {

namespace {

const QColor kHalo{Qt::white};

} // namespace

// Hot and pressed start as the plain button colour, so until the form sets them the face does not
// change under the mouse or when held down.
ColouredButton::ColouredButton(QWidget* parent)
    : QPushButton(parent),
      colours_{palette().color(QPalette::Button), palette().color(QPalette::ButtonText),
               palette().color(QPalette::Button), palette().color(QPalette::Button)}
{
    // Repainted on entering and leaving, for the face under the mouse.
    setAttribute(Qt::WA_Hover);
}

void ColouredButton::setFaceColour(const QColor& colour)
{
    colours_.face = colour;
    update();
}

void ColouredButton::setTextColour(const QColor& colour)
{
    colours_.text = colour;
    update();
}

void ColouredButton::setHotColour(const QColor& colour)
{
    colours_.hot = colour;
    update();
}

void ColouredButton::setPressedColour(const QColor& colour)
{
    colours_.pressed = colour;
    update();
}

QColor ColouredButton::currentFace() const
{
    // Held down wins over under the mouse: a button pressed while still hovered shows the pressed
    // colour.
    if (isDown())
        return colours_.pressed;
    if (underMouse())
        return colours_.hot;
    return colours_.face;
}

void ColouredButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // One pixel smaller on the right and bottom, so the one-pixel border drawn round it stays
    // inside the widget.
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QColor face = currentFace();

    // A raised face: lighter above, the colour itself below; flat when down.
    if (isDown()) {
        painter.fillRect(frame, face);
    } else {
        QLinearGradient gradient(frame.topLeft(), frame.bottomLeft());
        gradient.setColorAt(0.0, face.lighter(135));
        // With stops only at 0 and 0.5, the gradient pads the lower half with the face colour
        // itself.
        gradient.setColorAt(0.5, face);
        painter.fillRect(frame, gradient);
    }
    painter.setPen(face.darker(180));
    painter.drawRect(frame);

    QRect caption = rect();
    // The caption moves one pixel right and down while held, so it looks pushed in.
    if (isDown())
        caption.translate(1, 1);
    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    painter.setFont(font());
    painter.setPen(kHalo);
    // Drawn four times in white, one pixel off in each direction, then once in the text colour on
    // top.
    for (const QPoint offset : {QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1)})
        painter.drawText(caption.translated(offset), flags, text());
    painter.setPen(colours_.text);
    painter.drawText(caption, flags, text());

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // Inset three pixels inside the face and drawn last, so nothing covers it.
        focus.rect = rect().adjusted(3, 3, -3, -3);
        focus.backgroundColor = face;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

} // namespace quorw::app
