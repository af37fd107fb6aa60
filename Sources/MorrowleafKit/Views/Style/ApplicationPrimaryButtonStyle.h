#pragma once

#include "Views/Style/ButtonStyle.h"

// The filled, full-width primary buttons (the date inspector's, the share preview's): a white label inset 20 points
// left and right and 12 top and bottom on a dark lavender card. The card's shadow reaches beyond the button, where
// the button cannot draw: what holds the button draws it beneath (paintShadow).
class ApplicationPrimaryButtonStyle : public ButtonStyle {
public:
    static void paintShadow(QPainter& painter, const QRectF& buttonFrame);

    static constexpr double cornerRadius = 16;
    static constexpr double horizontalInset = 20;
    static constexpr double verticalInset = 12;

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    double opacity(const ButtonState& state) const override { return state.isEnabled ? 1 : 0.45; }
    QPainterPath hitShape(const QRectF& bounds) const override;
    std::optional<QColor> labelColor(const ButtonState&) const override { return QColor(Qt::white); }
    QRectF labelRect(const QRectF& bounds) const override {
        return bounds.adjusted(horizontalInset, verticalInset, -horizontalInset, -verticalInset);
    }
};
