#pragma once

#include "Views/Style/ButtonStyle.h"

// Round buttons (the date inspector's, preset management's): a circle in `fill`, in `hoverFill` while hovered,
// focused or pressed.
class ApplicationCircleButtonStyle : public ButtonStyle {
public:
    ApplicationCircleButtonStyle(QColor fill, QColor hoverFill) : m_fill(fill), m_hoverFill(hoverFill) {}

    static QRectF circle(const QRectF& bounds);

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    double opacity(const ButtonState& state) const override { return state.isEnabled ? 1 : 0.4; }
    QPainterPath hitShape(const QRectF& bounds) const override;

private:
    QColor m_fill;
    QColor m_hoverFill;
};
