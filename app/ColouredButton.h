#pragma once

#include "app/WindowColours.h"

#include <QPushButton>

namespace quorw::app {

// A push button painted in its own colours: the face in the colour of its
// state (normal, under the mouse, held down) and the caption in the text
// colour. The caption is drawn with a one-pixel halo in white, so it reads on
// any face, a navy caption on a navy face included.
class ColouredButton : public QPushButton {
    Q_OBJECT
public:
    ColouredButton(const QString& text, const ButtonColours& colours, QWidget* parent = nullptr);

    const ButtonColours& colours() const { return colours_; }
    // The face colour of the state the button is in now.
    QColor currentFace() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ButtonColours colours_;
};

} // namespace quorw::app
