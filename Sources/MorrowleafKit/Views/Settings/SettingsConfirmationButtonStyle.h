#pragma once

#include "Views/Style/ButtonStyle.h"

// The destructive confirm button of a confirmation dialog: a brick-red card with a warm shadow, darker while
// hovered, focused or pressed. The colours switch at once; the enabled state changes nothing. The shadow reaches
// beyond the button, where the button cannot draw: the dialog draws it beneath (paintShadow).
class SettingsConfirmationButtonStyle : public ButtonStyle {
public:
    static constexpr double cornerRadius = 12;

    static QColor fill(const ButtonState& state);
    static void paintShadow(QPainter& painter, const QRectF& buttonFrame);

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    QPainterPath hitShape(const QRectF& bounds) const override { return roundedRectanglePath(bounds, cornerRadius); }
    std::optional<QColor> labelColor(const ButtonState&) const override { return QColor(Qt::white); }
};
