#pragma once

#include <QColor>
#include <QRectF>

class QPainter;

// A thin capsule progress bar 8 points high: the track across the whole width and the bar over it, as long as the
// fraction (limited to 0 to 1) of that width.
struct StatisticsProgressTrack {
    static constexpr double height = 8;

    double fraction = 0;
    QColor color;
    QColor trackColor;

    double barWidth(double width) const;
    // Drawn centred vertically in `rect`.
    void paint(QPainter& painter, const QRectF& rect) const;
};
