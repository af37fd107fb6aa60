/*
 * Draws a round button and limits its presses to the same circle. Background and hit shape both
 * take their geometry from circle(), so they cannot drift apart.
 */
#include "Views/Style/ApplicationCircleButtonStyle.h"

#include <QPainter>
#include <algorithm>

// The largest circle that fits, centred: bounds of 60 by 40 give a side of 40, starting 10 from
// the left.
QRectF ApplicationCircleButtonStyle::circle(const QRectF& bounds) {
    const double side = std::min(bounds.width(), bounds.height());
    return QRectF(bounds.center().x() - side / 2, bounds.center().y() - side / 2, side, side);
}

void ApplicationCircleButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds,
                                                  const ButtonState& state) const {
    const bool active = state.isHovered || state.isFocused || state.isPressed;
    painter.setPen(Qt::NoPen);
    painter.setBrush(active ? m_hoverFill : m_fill);
    painter.drawEllipse(circle(bounds));
}

QPainterPath ApplicationCircleButtonStyle::hitShape(const QRectF& bounds) const {
    QPainterPath path;
    path.addEllipse(circle(bounds));
    return path;
}
