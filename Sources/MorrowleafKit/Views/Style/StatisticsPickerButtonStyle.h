#pragma once

#include "Views/Style/ButtonStyle.h"

// The cells of the statistics month and year picker: the accent when selected, else a lavender wash by the first
// state that applies (disabled none, pressed, hovered, focused). Hover changes ease over 0.12 s.
class StatisticsPickerButtonStyle : public ButtonStyle {
public:
    StatisticsPickerButtonStyle(bool isSelected, double cornerRadius)
        : m_isSelected(isSelected), m_cornerRadius(cornerRadius) {}

    QColor fill(const ButtonState& state) const;

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    double opacity(const ButtonState& state) const override { return state.isEnabled ? 1 : 0.35; }
    int hoverAnimationMilliseconds() const override { return 120; }

private:
    bool m_isSelected;
    double m_cornerRadius;
};
