#include "Views/Style/StatisticsPickerButtonStyle.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>
#include <algorithm>

QColor StatisticsPickerButtonStyle::fill(const ButtonState& state) const {
    if (m_isSelected) {
        return CalendarHomeStyle::accent();
    }
    double opacity = 0;
    if (!state.isEnabled) {
        opacity = 0;
    } else if (state.isPressed) {
        opacity = 1.0;
    } else if (state.hover > 0) {
        // Eases towards the hovered wash; focus still shows beneath it.
        opacity = std::max(0.7 * state.hover, state.isFocused ? 0.4 : 0.0);
    } else if (state.isFocused) {
        opacity = 0.4;
    }
    return CalendarHomeStyle::color("#EDEAFB", opacity);
}

void StatisticsPickerButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds,
                                                 const ButtonState& state) const {
    painter.fillPath(roundedRectanglePath(bounds, m_cornerRadius), fill(state));
}
