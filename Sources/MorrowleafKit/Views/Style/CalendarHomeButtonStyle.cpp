/*
 * Draws a button as a white card with a shadow when selected, or as a wash that depends on
 * pressing and hovering when not. The focus ring is an overlay of its own, so it appears on
 * selected and unselected buttons alike.
 */
#include "Views/Style/CalendarHomeButtonStyle.h"

#include "Views/Pictures/DropShadow.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

QColor CalendarHomeButtonStyle::backgroundColor(const ButtonState& state) const {
    if (m_isSelected) {
        return Qt::white;
    }
    // Pressed and hovered together give 1.0, hovered alone 0.7. At rest the opacity is 0 and the
    // fill leaves no mark.
    const double opacity = state.isPressed ? 1.0 : state.isHovered ? 0.7 : 0;
    return CalendarHomeStyle::color("#EDEAFB", opacity);
}

void CalendarHomeButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    const QPainterPath shape = roundedRectanglePath(bounds, cornerRadius);
    if (m_isSelected) {
        // Painted before the fill, which then covers the part of the shadow under the card.
        DropShadow::paint(painter, shape, CalendarHomeStyle::color("#000000", 0.07), 2, QPointF(0, 1));
    }
    painter.fillPath(shape, backgroundColor(state));
}

void CalendarHomeButtonStyle::drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    if (state.isFocused) {
        // The ring stays within the bounds, so it needs no room outside the button.
        strokeInside(painter, bounds, cornerRadius, 1.5,
                     CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.55));
    }
}

QPainterPath CalendarHomeButtonStyle::hitShape(const QRectF& bounds) const {
    return roundedRectanglePath(bounds, cornerRadius);
}
