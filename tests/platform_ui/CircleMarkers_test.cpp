// Circle markers copied from cached pictures against the ellipses they
// stand for, drawn the way the chart's layers draw them (QCPPainter on a
// transparent buffer, shifted half a pixel while antialiased).
#include "platform/ui/CircleMarkers.h"

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include <qcustomplot.h>

namespace jov::platform::ui {
namespace {

struct MarkerCase {
    const char* name;
    double halfWidth;
    double halfHeight;
    QColor fill;
    bool antialiased;
};

const MarkerCase kCases[] = {
    {"sensor pointer", 3, 3, QColor(Qt::red), true},
    {"event point", 4, 4, QColor(130, 155, 254), true},
    {"absorber", 8, 8, QColor(255, 255, 0), true},
    {"flat", 5, 3, QColor(Qt::darkGreen), true},
    {"aliased", 4, 4, QColor(Qt::blue), false},
};

// The markers drawn one way or the other over a grey ground.
QImage Draw(const MarkerCase& marker, const std::vector<QPointF>& centres, bool cached) {
    QImage image(420, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QCPPainter painter(&image);
    painter.fillRect(image.rect(), QColor(200, 200, 200));
    painter.setAntialiasing(marker.antialiased);
    painter.setPen(QPen(marker.fill.darker(150)));
    painter.setBrush(marker.fill);
    CircleMarkers markers;
    for (const QPointF& centre : centres) {
        if (cached) {
            markers.draw(&painter, centre, marker.halfWidth, marker.halfHeight);
        } else {
            painter.drawEllipse(centre, marker.halfWidth, marker.halfHeight);
        }
    }
    painter.end();
    return image;
}

int LargestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (const int shift : {0, 8, 16, 24}) largest = std::max(largest, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
        }
    }
    return largest;
}

// Centres on whole, half and quarter pixels (the positions pictures are
// drawn for), some overlapping.
std::vector<QPointF> QuarterCentres() {
    std::vector<QPointF> centres;
    for (int i = 0; i < 16; ++i) centres.emplace_back(12 + i * 8.25, 20 + (i % 4) * 6.5 + (i % 3) * 0.25);
    return centres;
}

TEST(CircleMarkers, OnQuarterPixelsTheCopyIsTheEllipseUpToRounding) {
    for (const MarkerCase& marker : kCases) {
        SCOPED_TRACE(marker.name);
        const std::vector<QPointF> centres = QuarterCentres();
        EXPECT_LE(LargestChannelDifference(Draw(marker, centres, true), Draw(marker, centres, false)), 2);
    }
}

// Elsewhere a marker lands at most an eighth of a pixel off along each
// axis: an edge pixel's coverage changes by at most sqrt(2) / 8 of the
// contrast (plus rounding), its middle not at all.
TEST(CircleMarkers, ElsewhereOnlyTheEdgeShiftsByAtMostAnEighthOfAPixel) {
    for (const MarkerCase& marker : kCases) {
        SCOPED_TRACE(marker.name);
        // Apart, so that each middle is its own marker's.
        std::vector<QPointF> centres;
        for (int i = 0; i < 16; ++i) centres.emplace_back(12 + i * 25.37, 30 + (i % 5) * 0.31);
        const QImage copied = Draw(marker, centres, true);
        const QImage drawn = Draw(marker, centres, false);
        const int limit = marker.antialiased ? static_cast<int>(255 * std::sqrt(2.0) / 8) + 3 : 255;
        EXPECT_LE(LargestChannelDifference(copied, drawn), limit);
        // Inside the outline the fill is the same.
        for (const QPointF& centre : centres) {
            const QPoint middle(static_cast<int>(std::floor(centre.x() + 0.5)), static_cast<int>(std::floor(centre.y() + 0.5)));
            EXPECT_EQ(copied.pixel(middle), drawn.pixel(middle));
        }
    }
}

// A painter that scales (a high-density screen) or blends draws the
// ellipses themselves.
TEST(CircleMarkers, ScaledOrTranslucentPaintersDrawTheEllipseItself) {
    const MarkerCase marker = kCases[0];
    const std::function<void(QPainter&)> setups[] = {
        [](QPainter& painter) { painter.scale(2, 2); },
        [](QPainter& painter) { painter.setOpacity(0.5); },
    };
    for (const auto& setup : setups) {
        QImage copied(60, 60, QImage::Format_ARGB32_Premultiplied);
        QImage drawn(60, 60, QImage::Format_ARGB32_Premultiplied);
        CircleMarkers markers;
        for (QImage* image : {&copied, &drawn}) {
            image->fill(Qt::white);
            QCPPainter painter(image);
            painter.setAntialiasing(true);
            setup(painter);
            painter.setPen(QPen(marker.fill.darker(150)));
            painter.setBrush(marker.fill);
            if (image == &copied) {
                markers.draw(&painter, QPointF(10.37, 12.61), 3, 3);
            } else {
                painter.drawEllipse(QPointF(10.37, 12.61), 3, 3);
            }
        }
        EXPECT_EQ(copied, drawn);
    }
}

}  // namespace
}  // namespace jov::platform::ui
