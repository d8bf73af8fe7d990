// Circle markers (the pointers of a series) copied from cached pictures
// instead of each drawn as an antialiased ellipse: an ellipse is turned
// into a curve, the curve into a polygon and the polygon rasterised with
// coverage, for every one of hundreds of points and every drawing.
//
// A picture is drawn once per pen, brush, size and position within the
// pixel, the position taken to a quarter pixel: a marker lands at most an
// eighth of a pixel from where the ellipse would, and its edge pixels may
// differ from a drawn ellipse's by that shift and by one step of rounding.
#pragma once

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QPointF>

namespace jov::platform::ui {

class CircleMarkers {
public:
    // Draws an ellipse with the painter's pen and brush, centred at
    // `centre` with the half sizes given (pixels), as drawEllipse would.
    void draw(QPainter* painter, const QPointF& centre, double halfWidth, double halfHeight);

private:
    struct Key {
        QRgb pen;
        int penWidth;  // sixteenths of a pixel
        QRgb brush;
        int halfWidth;  // sixteenths of a pixel
        int halfHeight;
        int phaseX;  // quarter pixels
        int phaseY;
        bool antialiased;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed);

    const QPixmap& picture(const Key& key, const QPen& pen, const QBrush& brush, QPoint& origin);

    // Pictures by key; emptied when it grows past a few hundred (many
    // colours or sizes come and go only while the user changes them).
    QHash<Key, QPixmap> pictures_;
};

}  // namespace jov::platform::ui
