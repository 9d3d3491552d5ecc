// The history's chart: kilometres per day over a wagon's whole known logbook with a 30-day
// mean, the zeroings marked. Drawn with QPainter: the same widget on every platform, with no chart library.
#pragma once

#include "history/HistoryRecord.h"

#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <vector>

namespace odoline {

class TKmChart : public QWidget {
    Q_OBJECT
public:
    explicit TKmChart(QWidget* parent = nullptr);

    // The trend line: the mean of the known days among this many.
    static constexpr int MeanDays = 30;

    // days: oldest first; zeroings: day numbers, oldest first.
    void SetData(const QString& title, std::vector<TLogbookDay> days, std::vector<int> zeroings);

    int PointCount() const noexcept { return static_cast<int>(days_.size()); }
    int ZeroingCount() const noexcept { return static_cast<int>(zeroings_.size()); }
    // Runs of consecutive days: each is one line, a gap in the logbook none.
    int RunCount() const noexcept { return runs_; }
    const QString& Title() const noexcept { return title_; }
    // The chart as shown, at its size on screen (800 × 400 while it is hidden).
    QImage Image() const;

    QSize sizeHint() const override { return {640, 300}; }
    QSize minimumSizeHint() const override { return {320, 180}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void Paint(QPainter& p, const QSize& size) const;

    QString title_;
    std::vector<TLogbookDay> days_;
    std::vector<int> zeroings_;
    std::vector<TLogbookDay> mean_;  // DayKm: the mean up to that day
    double maxKm_ = 0;
    int runs_ = 0;
};

}  // namespace odoline
