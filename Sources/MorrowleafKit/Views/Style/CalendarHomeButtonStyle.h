#pragma once

#include "Views/Style/ButtonStyle.h"

// The shared buttons of the pages: the calendar page's actions, the page switcher's pages, and the buttons of
// settings, the confirmation dialogs and the statistics controls. A selected button is a white card; others show a
// lavender wash when pressed or hovered.
class CalendarHomeButtonStyle : public ButtonStyle {
public:
    static constexpr double cornerRadius = 8;

    explicit CalendarHomeButtonStyle(bool isSelected) : m_isSelected(isSelected) {}

    bool isSelected() const { return m_isSelected; }
    // Selection wins over pressing, pressing over hovering.
    QColor backgroundColor(const ButtonState& state) const;

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    void drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    double opacity(const ButtonState& state) const override { return state.isEnabled ? 1 : 0.35; }
    QPainterPath hitShape(const QRectF& bounds) const override;

private:
    bool m_isSelected;
};
