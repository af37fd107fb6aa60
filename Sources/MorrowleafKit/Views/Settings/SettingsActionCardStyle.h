#pragma once

#include "Views/Style/ButtonStyle.h"

// The clearing options of the settings page: a white card (a faint rose one when destructive) at 0.75, opaque while
// hovered or pressed, with a thin border that darkens while hovered or focused. The colours switch at once; the
// enabled state changes nothing.
class SettingsActionCardStyle : public ButtonStyle {
public:
    static constexpr double cornerRadius = 20;

    explicit SettingsActionCardStyle(bool isDestructive) : m_isDestructive(isDestructive) {}

    QColor fill(const ButtonState& state) const;
    QColor border(const ButtonState& state) const;

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    void drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    QPainterPath hitShape(const QRectF& bounds) const override { return roundedRectanglePath(bounds, cornerRadius); }

private:
    bool m_isDestructive;
};
