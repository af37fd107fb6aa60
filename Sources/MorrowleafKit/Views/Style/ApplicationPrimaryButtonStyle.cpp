#include "Views/Style/ApplicationPrimaryButtonStyle.h"

#include "Views/Style/CalendarHomeStyle.h"
#include "Views/Style/DropShadow.h"

#include <QPainter>

void ApplicationPrimaryButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds,
                                                   const ButtonState& state) const {
    const QPainterPath shape = roundedRectanglePath(bounds, cornerRadius);
    DropShadow::paint(painter, shape, CalendarHomeStyle::color("#4A4368", 0.18), 11, QPointF(0, 5));
    const bool active = state.isHovered || state.isPressed;
    painter.fillPath(shape, CalendarHomeStyle::color(active ? "#58516F" : "#676080"));
}

QPainterPath ApplicationPrimaryButtonStyle::hitShape(const QRectF& bounds) const {
    return roundedRectanglePath(bounds, cornerRadius);
}
