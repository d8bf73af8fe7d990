/*
 * Builds labels that show their text literally and maps state colours to the widget palette, with
 * StateColor as the one place for the RGB values.
 */
#include "devicetool/app/uWidgets.h"

namespace jov::devicetool {

QLabel* PlainLabel(const QString& text, QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    if (name != nullptr) label->setObjectName(QString::fromLatin1(name));
    return label;
}

QColor StateColor(TStateColour colour) {
    switch (colour) {
        case TStateColour::Green:
            return QColor(51, 153, 0);
        case TStateColour::Orange:
            return QColor(242, 145, 0);
        case TStateColour::Black:
            break;
    }
    // Black ends here, as would a value outside the enum.
    return QColor(Qt::black);
}

void SetTextColor(QLabel& label, TStateColour colour) {
    // Works on a copy, so the label's other palette roles stay.
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, StateColor(colour));
    label.setPalette(palette);
}

}  // namespace jov::devicetool
