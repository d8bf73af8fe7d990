// Whether what a painter draws lands on device pixels one to one, so that a
// picture made beforehand can be copied instead of drawing the shape again.
#pragma once

#include <QPaintEngine>
#include <QPainter>

namespace jov::platform::ui {

// A raster painter on a device of pixel ratio 1, moved at most (no scale or
// rotation: QCPPainter shifts by half a pixel while antialiased), painting
// opaque over what is there.
inline bool PaintsDevicePixelsOneToOne(const QPainter* painter) {
    const QPaintDevice* device = painter->device();
    return painter->paintEngine() && painter->paintEngine()->type() == QPaintEngine::Raster && device &&
           device->devicePixelRatioF() == 1 && painter->transform().type() <= QTransform::TxTranslate &&
           painter->opacity() == 1 && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

}  // namespace jov::platform::ui
