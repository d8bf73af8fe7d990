// A colour gallery: the named colours as a grid of swatch buttons in a small
// framed panel that lies over its parent, hidden until called. A click on a
// swatch is the choice; the gallery itself neither hides nor stores anything,
// its owner does.
#pragma once

#include <QFrame>
#include <QIcon>
#include <array>

#include "platform/colors.h"

class QToolButton;

namespace jov::viewer::app {

// A square of `color` with a grey border, `size` pixels across.
QIcon ColorSwatch(platform::TColor color, int size = 16);

class TColorGallery : public QFrame {
    Q_OBJECT
public:
    explicit TColorGallery(QWidget* parent);

    // Marks the swatch of `color` as the current one (none for a colour
    // without a name).
    void SetColor(platform::TColor color);
    // The swatch of a named colour; nullptr for any other colour.
    QToolButton* SwatchButton(platform::TColor color) const;

signals:
    // A swatch was clicked (also the current one).
    void colorChosen(platform::TColor color);

private:
    std::array<QToolButton*, platform::ColorNames.size()> swatches_{};
};

}  // namespace jov::viewer::app
