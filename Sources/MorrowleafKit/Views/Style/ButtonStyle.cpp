/*
 * Supplies the default press area and the two rounded-rectangle helpers that the styles draw with.
 */
#include "Views/Style/ButtonStyle.h"

#include <QPainter>
#include <algorithm>

QPainterPath ButtonStyle::hitShape(const QRectF& bounds) const {
    QPainterPath path;
    path.addRect(bounds);
    return path;
}

QPainterPath roundedRectanglePath(const QRectF& rect, double cornerRadius) {
    // A radius beyond half the shorter side is cut down: 16 on a 100 by 20 rectangle becomes 10.
    // Width and height must not be negative, as std::clamp needs ordered limits.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, double cornerRadius, double lineWidth, const QColor& color) {
    if (color.alpha() == 0 || lineWidth <= 0) {
        return;
    }
    // A pen straddles its path, so the path moves in by half the width. A line of 1 on a rectangle
    // from 0 to 100 with radius 8 runs from 0.5 to 99.5 with radius 7.5.
    const double half = lineWidth / 2;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, lineWidth));
    painter.drawPath(roundedRectanglePath(rect.adjusted(half, half, -half, -half), std::max(0.0, cornerRadius - half)));
    painter.restore();
}
