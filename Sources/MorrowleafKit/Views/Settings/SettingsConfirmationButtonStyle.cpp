#include "Views/Settings/SettingsConfirmationButtonStyle.h"

#include "Views/Pictures/DropShadow.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

QColor SettingsConfirmationButtonStyle::fill(const ButtonState& state) {
    const bool active = state.isHovered || state.isFocused || state.isPressed;
    return CalendarHomeStyle::color(active ? "#B95D57" : "#C96A64");
}

void SettingsConfirmationButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds,
                                                     const ButtonState& state) const {
    painter.fillPath(roundedRectanglePath(bounds, cornerRadius), fill(state));
}

void SettingsConfirmationButtonStyle::paintShadow(QPainter& painter, const QRectF& buttonFrame) {
    DropShadow::paint(painter, roundedRectanglePath(buttonFrame, cornerRadius),
                      CalendarHomeStyle::color("#A34C46", 0.16), 9, QPointF(0, 4));
}
