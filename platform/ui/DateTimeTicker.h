// Tick marks of a date-time axis. The axis holds TDateTime days (naive local
// time, never epoch seconds or a time zone); ticks fall on round calendar
// values chosen for the axis's pixel length, never closer than the finest
// field the labels show (so no two neighbours read alike), and labels go
// through the platform's FormatDateTime, as every other date text does.
#pragma once

#include <optional>
#include <string>

#include <qcustomplot.h>

#include "platform/chartgeometry.h"

namespace jov::platform::ui {

class DateTimeTicker : public QCPAxisTicker {
public:
    // The axis whose pixel length and label font decide the tick density.
    explicit DateTimeTicker(QCPAxis* axis);

    // Labels use `format` (FormatDateTime letters). With twoLines the
    // format is split at its first blank outside quotes and the two halves
    // are drawn on two lines (date above time).
    void setFormat(const std::string& format, bool twoLines = false);
    const std::string& format() const { return format_; }
    bool twoLines() const { return twoLines_; }

    // The label of one value, as the axis draws it.
    QString label(double value) const;

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;

private:
    double minimumTickSpacing();

    QCPAxis* axis_;
    // The spacing measured for a format in a font: every layout asks for it,
    // and measuring shapes the sample label anew.
    std::optional<double> spacing_;
    QFont spacingFont_;
    std::string format_ = "yy-mm-dd hh:nn:ss";
    std::string firstLine_;
    std::string secondLine_;
    bool twoLines_ = false;
    DateTickUnit finestUnit_ = DateTickUnit::Millisecond;
    DateTickStep step_;
};

}  // namespace jov::platform::ui
