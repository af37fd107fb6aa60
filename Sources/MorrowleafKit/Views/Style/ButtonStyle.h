#pragma once

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>

class QPainter;

// What a styled button is doing at the moment it is drawn.
struct ButtonState {
    bool isPressed = false;
    bool isHovered = false;
    // Keyboard focus: buttons take it from the keyboard only, so a click draws no focus ring.
    bool isFocused = false;
    bool isEnabled = true;
    // Follows isHovered from 0 to 1 over the style's hover animation (at once when it has none).
    double hover = 0;
};

// How a button looks around its label: what lies behind and over it, its opacity, where it takes presses, and the
// label's colour when the style decides it. Styles are plain values shared between buttons.
class ButtonStyle {
public:
    virtual ~ButtonStyle() = default;

    virtual void drawBackground(QPainter& painter, const QRectF& bounds, const ButtonState& state) const = 0;
    virtual void drawOverlay(QPainter&, const QRectF&, const ButtonState&) const {}
    virtual double opacity(const ButtonState&) const { return 1; }
    // The whole rectangle unless the style says otherwise.
    virtual QPainterPath hitShape(const QRectF& bounds) const;
    virtual std::optional<QColor> labelColor(const ButtonState&) const { return std::nullopt; }
    virtual QRectF labelRect(const QRectF& bounds) const { return bounds; }
    virtual int hoverAnimationMilliseconds() const { return 0; }
};

// A rounded rectangle of the platform's continuous corners, drawn as circular ones.
QPainterPath roundedRectanglePath(const QRectF& rect, double cornerRadius);
// A shape's border of `lineWidth` drawn inside its edge.
void strokeInside(QPainter& painter, const QRectF& rect, double cornerRadius, double lineWidth, const QColor& color);
