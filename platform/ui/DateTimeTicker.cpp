/*
 * Chooses calendar ticks and writes the date labels of a plot axis. Setting a format fixes the
 * finest tick unit and the text of one or two label lines, and drops the measured label spacing.
 * For a layout, getTickStep weighs the range, the axis length and the room a label needs, and
 * leaves its choice in step_. createTickVector reads that member rather than the step it is
 * passed, so getTickStep has to run first.
 */
#include "platform/ui/DateTimeTicker.h"

#include <QFontMetrics>
#include <algorithm>

#include "platform/format.h"

namespace jov::platform::ui {

namespace {

// Blank space kept between two neighbouring labels, in pixels.
constexpr int kLabelGap = 16;

// The position of the first blank outside quoted literals, or npos.
std::size_t FirstUnquotedBlank(const std::string& format) {
    // A quote is closed only by the character that opened it, so the apostrophe in "it's" is plain
    // text. A quote left open hides every blank after it.
    char quote = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ' ') {
            return i;
        }
    }
    return std::string::npos;
}

// The smallest tick unit whose neighbouring ticks the format tells apart.
DateTickUnit FinestTickUnit(const std::string& format) {
    switch (FinestDateTimeField(format)) {
        case TDateTimeField::Year: return DateTickUnit::Year;
        case TDateTimeField::Month: return DateTickUnit::Month;
        case TDateTimeField::Day: return DateTickUnit::Day;
        case TDateTimeField::Hour: return DateTickUnit::Hour;
        case TDateTimeField::Minute: return DateTickUnit::Minute;
        case TDateTimeField::Second: return DateTickUnit::Second;
        // Milliseconds, and formats without any date field, get the finest unit, which puts no
        // calendar limit on the ticks.
        case TDateTimeField::Millisecond:
        case TDateTimeField::None: break;
    }
    return DateTickUnit::Millisecond;
}

}  // namespace

DateTimeTicker::DateTimeTicker(QCPAxis* axis) : axis_(axis) { setFormat(format_); }

void DateTimeTicker::setFormat(const std::string& format, bool twoLines) {
    format_ = format;
    // The spacing was measured with the old format's sample label.
    spacing_.reset();
    finestUnit_ = FinestTickUnit(format);
    twoLines_ = false;
    firstLine_ = format;
    secondLine_.clear();
    const std::size_t blank = twoLines ? FirstUnquotedBlank(format) : std::string::npos;
    // "yy-mm-dd hh:nn:ss" has its blank at 8 and becomes "yy-mm-dd" and "hh:nn:ss", the blank
    // itself dropped. Without such a blank the label stays on one line and twoLines() answers
    // false.
    if (blank != std::string::npos) {
        twoLines_ = true;
        firstLine_ = format.substr(0, blank);
        secondLine_ = format.substr(blank + 1);
    }
}

QString DateTimeTicker::label(double value) const {
    QString text = QString::fromStdString(FormatDateTime(firstLine_, value));
    if (twoLines_) text += QLatin1Char('\n') + QString::fromStdString(FormatDateTime(secondLine_, value));
    return text;
}

double DateTimeTicker::minimumTickSpacing() {
    if (spacing_ && spacingFont_ == axis_->tickLabelFont()) return *spacing_;
    // The widest label this format produces, measured on a sample date with
    // two-digit fields everywhere.
    spacingFont_ = axis_->tickLabelFont();
    const QFontMetrics metrics(spacingFont_);
    const QString sample = label(EncodeDateTime(2028, 12, 28, 23, 58, 58, 888));
    int width = 0;
    // Stacked lines share the same width, so the wider one counts, not their sum.
    for (const QString& line : sample.split(QLatin1Char('\n'))) width = std::max(width, metrics.horizontalAdvance(line));
    spacing_ = width + kLabelGap;
    return *spacing_;
}

double DateTimeTicker::getTickStep(const QCPRange& range) {
    const double pixels = axis_->orientation() == Qt::Horizontal ? axis_->axisRect()->width() : axis_->axisRect()->height();
    // Along a vertical axis it is the height of the labels that collides, so the width is not
    // measured there.
    const double spacing = axis_->orientation() == Qt::Horizontal ? minimumTickSpacing() : QFontMetrics(axis_->tickLabelFont()).height() * 3.0;
    // The base class hands only a plain number on to createTickVector, so the calendar step
    // travels in step_.
    step_ = ChooseDateTickStep(range.size(), pixels, spacing, finestUnit_);
    return DateTickStepDays(step_);
}

int DateTimeTicker::getSubTickCount(double /*tickStep*/) { return 0; }

QString DateTimeTicker::getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/, int /*precision*/) {
    return label(tick);
}

QVector<double> DateTimeTicker::createTickVector(double /*tickStep*/, const QCPRange& range) {
    const std::vector<TDateTime> ticks = DateTicks(range.lower, range.upper, step_);
    return QVector<double>(ticks.begin(), ticks.end());
}

}  // namespace jov::platform::ui
