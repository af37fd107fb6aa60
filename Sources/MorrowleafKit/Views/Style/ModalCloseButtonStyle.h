#pragma once

#include "Views/Style/ButtonStyle.h"

// The round close button of a modal dialog. It is active while hovered, focused or pressed: a darker glyph on an
// opaque white circle; keyboard focus adds an accent ring. Hover changes ease over 0.15 s.
class ModalCloseButtonStyle : public ButtonStyle {
public:
    // The image preview's close button and the settings dialog's.
    enum class Variant { share, settings };

    explicit ModalCloseButtonStyle(Variant variant) : m_variant(variant) {}

    Variant variant() const { return m_variant; }
    // How active the button looks, from 0 to 1: focus and pressing at once, hovering as it eases in.
    static double activeness(const ButtonState& state);
    QColor glyphColor(const ButtonState& state) const;
    QColor circleFill(const ButtonState& state) const;

    void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    void drawOverlay(QPainter& painter, const QRectF& bounds, const ButtonState& state) const override;
    QPainterPath hitShape(const QRectF& bounds) const override;
    std::optional<QColor> labelColor(const ButtonState& state) const override { return glyphColor(state); }
    int hoverAnimationMilliseconds() const override { return 150; }

private:
    Variant m_variant;
};
