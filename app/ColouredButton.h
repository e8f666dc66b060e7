#pragma once

#include "app/WindowColours.h"

#include <QPushButton>

namespace quorw::app {

// A push button painted in its own colours: the face in the colour of its
// state (normal, under the mouse, held down) and the caption in the text
// colour. The caption is drawn with a one-pixel halo in white, so it reads on
// any face, a navy caption on a navy face included. The window's form gives
// each button its colours; until then it has the system's button colours.
class ColouredButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QColor faceColour READ faceColour WRITE setFaceColour)
    Q_PROPERTY(QColor textColour READ textColour WRITE setTextColour)
    Q_PROPERTY(QColor hotColour READ hotColour WRITE setHotColour)
    Q_PROPERTY(QColor pressedColour READ pressedColour WRITE setPressedColour)
public:
    explicit ColouredButton(QWidget* parent = nullptr);

    QColor faceColour() const { return colours_.face; }
    QColor textColour() const { return colours_.text; }
    QColor hotColour() const { return colours_.hot; }
    QColor pressedColour() const { return colours_.pressed; }
    void setFaceColour(const QColor& colour);
    void setTextColour(const QColor& colour);
    void setHotColour(const QColor& colour);
    void setPressedColour(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The face colour of the state the button is in now.
    QColor currentFace() const;

    ButtonColours colours_;
};

} // namespace quorw::app
