#include "viewer/app/ChartPainting.h"

#include <qcustomplot.h>

#include "viewer/app/uMainColors.h"

namespace jov::viewer::app {

QFont TahomaFont(const QFont& base) {
    QFont font = base;
    font.setFamily("Tahoma");
    return font;
}

void DrawRuns(QCPPainter* painter, QPoint origin, const std::vector<ReadoutRun>& runs) {
    const QFontMetrics metrics(painter->font());
    int x = origin.x();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ReadoutRun& run = runs[i];
        x += i == 0 ? 0 : run.gap;
        painter->setPen(ToQColor(run.colour));
        const QString text = ToQString(run.text);
        painter->drawText(QPoint(x, origin.y() + metrics.ascent()), text);
        x += metrics.horizontalAdvance(text);
    }
}

}  // namespace jov::viewer::app
