#pragma once

#include "Views/Style/ButtonStyle.h"

// The platform's plain and borderless buttons: the label alone, dimmed while pressed, with the platform's focus
// ring (a soft accent outline) while the button has keyboard focus.
class PlainButtonStyle : public ButtonStyle {
public:
    void drawBackground(QPainter&, const QRectF&, const ButtonState&) const override {}
    void drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    double opacity(const ButtonState& state) const override;
};
