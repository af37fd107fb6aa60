#include "Views/Settings/SettingsActionCardStyle.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>

QColor SettingsActionCardStyle::fill(const ButtonState& state) const {
    const double opacity = state.isHovered || state.isPressed ? 1 : 0.75;
    return CalendarHomeStyle::color(m_isDestructive ? "#FFF8F7" : "#FFFFFF", opacity);
}

QColor SettingsActionCardStyle::border(const ButtonState& state) const {
    const bool active = state.isHovered || state.isFocused;
    if (m_isDestructive) {
        return CalendarHomeStyle::color(active ? "#DC9B95" : "#EFCFCC");
    }
    return CalendarHomeStyle::color(active ? "#BDB5D7" : "#E2DFE8");
}

void SettingsActionCardStyle::drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    painter.fillPath(roundedRectanglePath(bounds, cornerRadius), fill(state));
}

void SettingsActionCardStyle::drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    strokeInside(painter, bounds, cornerRadius, 1, border(state));
}
