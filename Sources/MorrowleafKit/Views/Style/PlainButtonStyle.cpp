#include "Views/Style/PlainButtonStyle.h"

#include "Views/Style/CalendarHomeStyle.h"

void PlainButtonStyle::drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    if (state.isFocused) {
        strokeInside(painter, bounds, 4, 2, CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.5));
    }
}

double PlainButtonStyle::opacity(const ButtonState& state) const {
    if (!state.isEnabled) {
        return 0.4;
    }
    return state.isPressed ? 0.6 : 1;
}
