#include "Views/Style/ModalCloseButtonStyle.h"

#include "Views/Pictures/DropShadow.h"
#include "Views/Style/ApplicationCircleButtonStyle.h"
#include "Views/Style/CalendarHomeStyle.h"

#include <QPainter>
#include <algorithm>

namespace {

QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto blend = [amount](float first, float second) { return first + (second - first) * amount; };
    return QColor::fromRgbF(
        static_cast<float>(blend(from.redF(), to.redF())), static_cast<float>(blend(from.greenF(), to.greenF())),
        static_cast<float>(blend(from.blueF(), to.blueF())), static_cast<float>(blend(from.alphaF(), to.alphaF())));
}

} // namespace

double ModalCloseButtonStyle::activeness(const ButtonState& state) {
    return state.isFocused || state.isPressed ? 1.0 : std::clamp(state.hover, 0.0, 1.0);
}

QColor ModalCloseButtonStyle::glyphColor(const ButtonState& state) const {
    const QColor idle = CalendarHomeStyle::color(m_variant == Variant::settings ? "#88848D" : "#655E88");
    return mix(idle, CalendarHomeStyle::color("#4F4C55"), activeness(state));
}

QColor ModalCloseButtonStyle::circleFill(const ButtonState& state) const {
    const double idle = m_variant == Variant::settings ? 0.6 : 0.8;
    return CalendarHomeStyle::color("#FFFFFF", idle + (1.0 - idle) * activeness(state));
}

void ModalCloseButtonStyle::drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    const QRectF circle = ApplicationCircleButtonStyle::circle(bounds);
    QPainterPath shape;
    shape.addEllipse(circle);
    DropShadow::paint(painter, shape, CalendarHomeStyle::color("#000000", 0.05), 1, QPointF(0, 1));
    painter.fillPath(shape, circleFill(state));
    if (m_variant == Variant::settings) {
        strokeInside(painter, circle, circle.width() / 2, 1, CalendarHomeStyle::color("#FFFFFF", 0.8));
    }
}

void ModalCloseButtonStyle::drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const {
    if (state.isFocused) {
        const QRectF circle = ApplicationCircleButtonStyle::circle(bounds);
        strokeInside(painter, circle, circle.width() / 2, 1,
                     CalendarHomeStyle::withOpacity(CalendarHomeStyle::accent(), 0.45));
    }
}

QPainterPath ModalCloseButtonStyle::hitShape(const QRectF& bounds) const {
    QPainterPath path;
    path.addEllipse(ApplicationCircleButtonStyle::circle(bounds));
    return path;
}
