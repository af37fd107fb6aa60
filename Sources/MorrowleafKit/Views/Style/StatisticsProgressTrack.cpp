#include "Views/Style/StatisticsProgressTrack.h"

#include "Views/Style/ButtonStyle.h"

#include <QPainter>
#include <algorithm>

double StatisticsProgressTrack::barWidth(double width) const {
    return width * std::clamp(fraction, 0.0, 1.0);
}

void StatisticsProgressTrack::paint(QPainter& painter, const QRectF& rect) const {
    const QRectF track(rect.left(), rect.center().y() - height / 2, rect.width(), height);
    painter.fillPath(roundedRectanglePath(track, height / 2), trackColor);
    const double width = barWidth(track.width());
    if (width > 0) {
        painter.fillPath(roundedRectanglePath(QRectF(track.left(), track.top(), width, height), height / 2), color);
    }
}
