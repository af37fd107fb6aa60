#include "Views/Style/CalendarHomeBackground.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {

void glow(QPainter& painter, const QRectF& area, const char* hex, double opacity, QPointF unitCentre, double radius) {
    const QPointF centre(area.left() + unitCentre.x() * area.width(), area.top() + unitCentre.y() * area.height());
    QRadialGradient gradient(centre, radius);
    gradient.setColorAt(0, CalendarHomeStyle::color(hex, opacity));
    gradient.setColorAt(1, CalendarHomeStyle::color(hex, 0));
    painter.fillRect(area, gradient);
}

} // namespace

namespace CalendarHomeBackground {

void paint(QPainter& painter, const QRectF& area) {
    const double diagonal = std::hypot(area.width(), area.height());
    painter.fillRect(area, CalendarHomeStyle::background());
    if (diagonal <= 0) {
        return;
    }
    glow(painter, area, "#E3DCFF", 0.75, QPointF(0.04, 0), 0.23 * diagonal);
    glow(painter, area, "#D6EEE1", 0.7, QPointF(1.0, 0.03), 0.22 * diagonal);
}

} // namespace CalendarHomeBackground
