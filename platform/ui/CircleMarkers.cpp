/*
 * Draws ellipses by copying small cached pictures, painting each distinct look only once. draw()
 * rounds the centre to a quarter pixel, builds a key from look, size and that fraction, and has
 * picture() find or paint the pixmap. Painters or styles the key cannot describe go straight to
 * drawEllipse().
 */
#include "platform/ui/CircleMarkers.h"

#include <cmath>

#include "platform/ui/RasterPainting.h"

namespace jov::platform::ui {

namespace {

constexpr int kSixteenths = 16;
constexpr int kPhases = 4;
constexpr qsizetype kMostPictures = 512;

// Dashes, gradients and patterns are not part of the key, so such styles must not reach the cache.
bool PlainPenAndBrush(const QPen& pen, const QBrush& brush) {
    const bool penPlain = pen.style() == Qt::SolidLine || pen.style() == Qt::NoPen;
    const bool brushPlain = brush.style() == Qt::SolidPattern || brush.style() == Qt::NoBrush;
    return penPlain && brushPlain;
}

// Pixels from the picture's left (top) edge to the pixel holding the
// centre: the half size, half the pen and a pixel of antialiasing.
int Margin(double half, double penWidth) { return static_cast<int>(std::ceil(half + penWidth / 2)) + 1; }

}  // namespace

size_t qHash(const CircleMarkers::Key& key, size_t seed) {
    return qHashMulti(seed, key.pen, key.penWidth, key.brush, key.halfWidth, key.halfHeight, key.phaseX, key.phaseY,
                      key.antialiased);
}

void CircleMarkers::draw(QPainter* painter, const QPointF& centre, double halfWidth, double halfHeight) {
    const QPen pen = painter->pen();
    const QBrush brush = painter->brush();
    if (!PaintsDevicePixelsOneToOne(painter) || !PlainPenAndBrush(pen, brush)) {
        painter->drawEllipse(centre, halfWidth, halfHeight);
        return;
    }
    const QPointF shift(painter->transform().dx(), painter->transform().dy());
    const QPointF device = centre + shift;
    // A device x of 10.6 becomes 42 quarters, so pixel 10 and phase 2, drawn at 10.5. Using floor
    // keeps the phase within 0 to 3 for negative positions too: -0.25 gives pixel -1 and phase 3.
    const double quarterX = std::round(device.x() * kPhases);
    const double quarterY = std::round(device.y() * kPhases);
    const double pixelX = std::floor(quarterX / kPhases);
    const double pixelY = std::floor(quarterY / kPhases);
    const bool noPen = pen.style() == Qt::NoPen;
    // Without a pen, colour and width take fixed values, so its unused settings make no extra
    // pictures. The high bit separates cosmetic pens from others of equal width.
    const Key key{noPen ? 0u : pen.color().rgba(),
                  noPen ? -1 : static_cast<int>(std::lround(pen.widthF() * kSixteenths)) + (pen.isCosmetic() ? 1 << 20 : 0),
                  brush.style() == Qt::NoBrush ? 0u : brush.color().rgba(),
                  static_cast<int>(std::lround(halfWidth * kSixteenths)),
                  static_cast<int>(std::lround(halfHeight * kSixteenths)),
                  static_cast<int>(quarterX - pixelX * kPhases),
                  static_cast<int>(quarterY - pixelY * kPhases),
                  painter->testRenderHint(QPainter::Antialiasing)};
    QPoint origin;
    const QPixmap& image = picture(key, pen, brush, origin);
    // The painter adds its translation again, so it is subtracted here and the picture lands on
    // whole device pixels.
    painter->drawPixmap(QPointF(pixelX - origin.x(), pixelY - origin.y()) - shift, image);
}

const QPixmap& CircleMarkers::picture(const Key& key, const QPen& pen, const QBrush& brush, QPoint& origin) {
    const double halfWidth = static_cast<double>(key.halfWidth) / kSixteenths;
    const double halfHeight = static_cast<double>(key.halfHeight) / kSixteenths;
    const double penWidth = pen.style() == Qt::NoPen ? 0 : std::max(1.0, pen.widthF());
    // Set before the lookup, because the caller needs it for a cached picture as well.
    origin = QPoint(Margin(halfWidth, penWidth), Margin(halfHeight, penWidth));
    const auto found = pictures_.constFind(key);
    if (found != pictures_.constEnd()) return *found;
    // A full cache is emptied whole. The returned reference points into the cache, so use it
    // before the next call.
    if (pictures_.size() >= kMostPictures) pictures_.clear();
    // One column and row beyond the symmetric size leave room for the phase: an origin of 4 gives
    // 10 pixels.
    QPixmap image(2 * origin.x() + 2, 2 * origin.y() + 2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, key.antialiased);
    painter.setPen(pen);
    painter.setBrush(brush);
    const QPointF centre(origin.x() + static_cast<double>(key.phaseX) / kPhases,
                         origin.y() + static_cast<double>(key.phaseY) / kPhases);
    painter.drawEllipse(centre, halfWidth, halfHeight);
    painter.end();
    return *pictures_.insert(key, image);
}

}  // namespace jov::platform::ui
