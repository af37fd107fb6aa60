/*
 * Fills the button's rounded card, darker while hovered or pressed, and offers its shadow as a
 * separate step for the holder. Background, shadow and hit shape share cornerRadius.
 */
#include "Views/Style/ApplicationPrimaryButtonStyle.h"

#include "Views/Pictures/DropShadow.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

void ApplicationPrimaryButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds,
                                                   const ButtonState& state) const {
    const QPainterPath shape = roundedRectanglePath(bounds, cornerRadius);
    // Keyboard focus does not change the fill.
    const bool active = state.isHovered || state.isPressed;
    painter.fillPath(shape, CalendarHomeStyle::color(active ? "#58516F" : "#676080"));
}

// Static, since the shadow depends on no button state: a holder needs only the button's frame, in
// the coordinates of its own painter.
void ApplicationPrimaryButtonStyle::paintShadow(QPainter& painter, const QRectF& buttonFrame) {
    DropShadow::paint(painter, roundedRectanglePath(buttonFrame, cornerRadius),
                      CalendarHomeStyle::color("#4A4368", 0.18), 11, QPointF(0, 5));
}

QPainterPath ApplicationPrimaryButtonStyle::hitShape(const QRectF& bounds) const {
    return roundedRectanglePath(bounds, cornerRadius);
}
