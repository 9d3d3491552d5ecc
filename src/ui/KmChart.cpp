#include "KmChart.h"

#include "record/Dates.h"

#include <QImage>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace odoline {

namespace {

const QColor DayColour(140, 180, 225);
const QColor MeanColour(0, 55, 135);
const QColor ZeroingColour(200, 30, 30);
const QColor GridColour(220, 220, 220);

QString MonthText(int day)
{
    const TCivilDate d = DateFromDayNumber(day);
    return QString::asprintf("%02d.%04d", d.month, d.year);
}

// A round upper end of the y axis and its step: 0..top in steps of step (1, 2 or 5 times a
// power of ten), about five steps.
struct TAxisScale {
    double top = 1;
    double step = 1;
};

TAxisScale NiceScale(double maximum)
{
    if (!(maximum > 0))
        return {};
    const double raw = maximum / 5;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double f : {1.0, 2.0, 5.0, 10.0}) {
        step = f * power;
        if (step >= raw)
            break;
    }
    return {std::ceil(maximum / step) * step, step};
}

// Where the plot stands in the widget and how days and kilometres map onto it.
struct TPlotFrame {
    QRect plot;
    int first = 0;  // the day at the left edge
    int last = 0;   // the day at the right edge, after first
    TAxisScale y;

    double X(double day) const { return plot.left() + (day - first) * plot.width() / double(last - first); }
    double Y(double km) const { return plot.bottom() - km * plot.height() / y.top; }
    bool Shows(int day) const { return day >= first && day <= last; }
};

// Each run of consecutive days as one polyline; a gap in the days is no line. Days that fall
// into one pixel column draw as that column's first, lowest, highest and last value, so a
// six-year logbook draws as fast as a month's.
void DrawRuns(QPainter& p, const std::vector<TLogbookDay>& values, const TPlotFrame& frame)
{
    QPolygonF run;
    long column = -1;
    double low = 0, high = 0, lastY = 0;
    const auto closeColumn = [&] {
        if (column < 0)
            return;
        run.append(QPointF(column, low));
        run.append(QPointF(column, high));
        run.append(QPointF(column, lastY));
    };
    const auto flush = [&] {
        closeColumn();
        if (run.size() > 1)
            p.drawPolyline(run);
        run.clear();
        column = -1;
    };
    int previous = values.empty() ? 0 : values.front().Day - 2;
    for (const TLogbookDay& d : values) {
        if (d.Day != previous + 1)
            flush();
        previous = d.Day;
        const double py = frame.Y(std::max(0.0, d.DayKm));
        const long c = std::lround(frame.X(d.Day));
        if (c != column) {
            closeColumn();
            column = c;
            low = high = py;
            run.append(QPointF(c, py));
        }
        low = std::min(low, py);
        high = std::max(high, py);
        lastY = py;
    }
    flush();
}

// Months between the labels of the time axis: 1, 2, 3, 6 or whole years, so that the labels
// do not overlap; whole years for more than two years.
int MonthStep(int first, int last, int labelWidth, int plotWidth)
{
    int monthStep = 1;
    const double monthsShown = (last - first) / 30.44;
    while (monthsShown / monthStep * labelWidth > plotWidth && monthStep < 12 * 100)
        monthStep = monthStep < 3 ? monthStep + 1 : monthStep < 6 ? 6 : monthStep < 12 ? 12 : monthStep + 12;
    if (last - first > 2 * 366 && monthStep < 12)
        monthStep = 12;
    return monthStep;
}

QPen ZeroingPen()
{
    QPen zero(ZeroingColour);
    zero.setStyle(Qt::DashLine);
    zero.setWidthF(1.5);
    return zero;
}

// The horizontal grid with the kilometres at the left.
void PaintKmGrid(QPainter& p, const TPlotFrame& frame, int line)
{
    const QLocale german(QLocale::German);
    for (double v = 0; v <= frame.y.top + frame.y.step / 2; v += frame.y.step) {
        const int py = static_cast<int>(std::lround(frame.Y(v)));
        p.setPen(GridColour);
        p.drawLine(frame.plot.left(), py, frame.plot.right(), py);
        p.setPen(Qt::black);
        p.drawText(QRect(0, py - line / 2, frame.plot.left() - 6, line), Qt::AlignRight | Qt::AlignVCenter,
                   german.toString(v, 'f', frame.y.step < 1 ? 1 : 0));
    }
}

// The vertical grid at month or year starts, labelled under the plot.
void PaintTimeGrid(QPainter& p, const TPlotFrame& frame, const QFontMetrics& fm)
{
    const int line = fm.height();
    const QRect& plot = frame.plot;
    const TCivilDate from = DateFromDayNumber(frame.first);
    const int labelWidth = fm.horizontalAdvance(QStringLiteral("00.0000")) + 12;
    const int monthStep = MonthStep(frame.first, frame.last, labelWidth, plot.width());
    int y0 = from.year, m0 = from.month;
    if (monthStep >= 12)
        m0 = 1;
    for (int index = 0;; ++index) {
        const int months = (y0 * 12 + m0 - 1) + index * monthStep;
        const int day = DayNumber(TCivilDate{months / 12, months % 12 + 1, 1});
        if (day > frame.last)
            break;
        if (day < frame.first)
            continue;
        const int px = static_cast<int>(std::lround(frame.X(day)));
        p.setPen(GridColour);
        p.drawLine(px, plot.top(), px, plot.bottom());
        p.setPen(Qt::black);
        const QString label = monthStep >= 12 ? QString::number(months / 12) : MonthText(day);
        p.drawText(QRect(px - labelWidth / 2, plot.bottom() + 4, labelWidth, line), Qt::AlignCenter, label);
    }
}

// The zeroings: dashed red lines across the plot, each with a mark above it that stays
// visible where the line meets the plot's frame.
void PaintZeroings(QPainter& p, const TPlotFrame& frame, const std::vector<int>& zeroings)
{
    const QRect& plot = frame.plot;
    p.setPen(ZeroingPen());
    for (int day : zeroings)
        if (frame.Shows(day))
            p.drawLine(QPointF(frame.X(day), plot.top()), QPointF(frame.X(day), plot.bottom()));
    p.setClipping(false);
    p.setPen(Qt::NoPen);
    p.setBrush(ZeroingColour);
    for (int day : zeroings) {
        if (!frame.Shows(day))
            continue;
        const double x = frame.X(day);
        p.drawPolygon(QPolygonF(
            {QPointF(x - 5, plot.top() - 9), QPointF(x + 5, plot.top() - 9), QPointF(x, plot.top() - 1)}));
    }
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, false);
}

// The legend under the plot, on one line: where the full texts do not fit (a narrow window),
// the count of days is left out and the entries move closer.
void PaintLegend(QPainter& p, const TPlotFrame& frame, const QSize& size, const QFontMetrics& fm,
                 std::size_t days, bool zeroings)
{
    const int line = fm.height();
    std::vector<std::pair<QPen, QString>> entries{
        {QPen(DayColour, 2), QStringLiteral("Kilometer pro Tag (%1 Tage)").arg(days)},
        {QPen(MeanColour, 2), QStringLiteral("Mittel über %1 Tage").arg(TKmChart::MeanDays)}};
    if (zeroings)
        entries.emplace_back(ZeroingPen(), QStringLiteral("Nullstellung"));
    int gap = 24;
    const auto width = [&] {
        int w = 0;
        for (const auto& e : entries)
            w += 30 + fm.horizontalAdvance(e.second) + gap;
        return w - gap;
    };
    if (frame.plot.left() + width() > size.width()) {
        entries[0].second = QStringLiteral("Kilometer pro Tag");
        gap = 12;
    }
    const int ly = size.height() - line - 4;
    int lx = std::max(4, std::min(frame.plot.left(), size.width() - width()));
    for (const auto& [pen, text] : entries) {
        p.setPen(pen);
        p.drawLine(lx, ly + line / 2, lx + 24, ly + line / 2);
        p.setPen(Qt::black);
        p.drawText(lx + 30, ly, fm.horizontalAdvance(text) + 4, line, Qt::AlignVCenter, text);
        lx += 30 + fm.horizontalAdvance(text) + gap;
    }
}

}  // namespace

TKmChart::TKmChart(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAccessibleName(QStringLiteral("Diagramm Kilometer pro Tag"));
}

void TKmChart::SetData(const QString& title, std::vector<TLogbookDay> days, std::vector<int> zeroings)
{
    title_ = title;
    days_ = std::move(days);
    zeroings_ = std::move(zeroings);
    maxKm_ = 0;
    runs_ = 0;
    // One pass: for each day the mean of the known days among the last MeanDays, the highest
    // value, and the runs of consecutive days.
    mean_.clear();
    mean_.reserve(days_.size());
    double sum = 0;
    std::size_t from = 0;
    for (std::size_t i = 0; i < days_.size(); ++i) {
        sum += days_[i].DayKm;
        while (days_[from].Day <= days_[i].Day - MeanDays)
            sum -= days_[from++].DayKm;
        mean_.push_back({days_[i].Day, 0, sum / static_cast<double>(i - from + 1)});
        maxKm_ = std::max(maxKm_, days_[i].DayKm);
        if (i == 0 || days_[i].Day != days_[i - 1].Day + 1)
            ++runs_;
    }
    update();
}

QImage TKmChart::Image() const
{
    const QSize size = isVisible() ? this->size() : QSize(800, 400);
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.setFont(font());
    Paint(p, size);
    return image;
}

void TKmChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    Paint(p, size());
}

void TKmChart::Paint(QPainter& p, const QSize& size) const
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics fm = p.fontMetrics();
    const int line = fm.height();

    QFont bold = p.font();
    bold.setBold(true);
    p.setFont(bold);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 4, size.width(), line + 4), Qt::AlignHCenter | Qt::AlignVCenter,
               title_.isEmpty() ? QStringLiteral("Kilometer pro Tag") : title_);
    p.setFont(font());

    if (days_.empty()) {
        p.setPen(Qt::darkGray);
        p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter,
                   QStringLiteral("Keine Fahrtenbuchtage im Verlauf"));
        return;
    }

    TPlotFrame frame;
    frame.y = NiceScale(maxKm_ > 0 ? maxKm_ : 1);
    const int left = fm.horizontalAdvance(QLocale(QLocale::German).toString(frame.y.top, 'f', 0)) + 14;
    const int top = line * 2 + 10;
    const int right = size.width() - 16;
    const int bottom = size.height() - line * 2 - 12;
    if (right - left < 40 || bottom - top < 40)
        return;
    frame.plot = QRect(QPoint(left, top), QPoint(right, bottom));
    frame.first = days_.front().Day;
    frame.last = std::max(days_.back().Day, frame.first + 1);

    PaintKmGrid(p, frame, line);
    PaintTimeGrid(p, frame, fm);
    p.setPen(Qt::black);
    p.drawRect(frame.plot);
    p.drawText(QRect(4, top - line - 6, frame.plot.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("km/Tag"));

    const auto draw = [&](const std::vector<TLogbookDay>& values, const QColor& colour, int width) {
        // A cosmetic pen: a wide geometric one makes the painter fill the outline of
        // thousands of joined segments, which takes a second.
        QPen pen(colour, width);
        pen.setCosmetic(true);
        p.setPen(pen);
        DrawRuns(p, values, frame);
    };
    draw(days_, DayColour, 1);
    draw(mean_, MeanColour, 2);
    if (days_.size() == 1)
        p.drawEllipse(QPointF(frame.X(days_.front().Day), frame.Y(days_.front().DayKm)), 2, 2);

    PaintZeroings(p, frame, zeroings_);
    PaintLegend(p, frame, size, fm, days_.size(), !zeroings_.empty());
}

}  // namespace odoline
