/*
 * Paints a button through a shared ButtonStyle and keeps the state that the style reads. Each
 * paint gathers press, hover, focus and enabled state afresh through buttonState, so the setters
 * for its looks only store a value and ask for a repaint. Hover is also a number from 0 to 1:
 * setHovered starts the animation, whose steps land in m_hover. The style is used unchecked in
 * painting, hit testing and hovering, so it must not be null.
 */
#include "Views/Widgets/StyledButton.h"

#include "Views/Style/CalendarHomeStyle.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>

StyledButton::StyledButton(std::shared_ptr<const ButtonStyle> style, QWidget* parent, Kind kind)
    : KeyboardFocusButton(parent), m_style(std::move(style)), m_labelColor(CalendarHomeStyle::ink()), m_kind(kind) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    // Before any action the button runs: a layer it opens knows where to give focus back.
    connect(this, &QAbstractButton::clicked, this, [this] { KeyboardFocus::notePressed(this); });
    m_hoverAnimation.setEasingCurve(QEasingCurve::InOutQuad);
    // m_hover keeps the last step reached, which is where the next animation starts if this one is
    // stopped midway.
    connect(&m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hover = value.toDouble();
        update();
    });
}

// A hover animation already running keeps its duration; the new style's counts from the next
// change of hover.
void StyledButton::setButtonStyle(std::shared_ptr<const ButtonStyle> style) {
    m_style = std::move(style);
    update();
}

void StyledButton::setLabel(Label label) {
    m_label = std::move(label);
    update();
}

void StyledButton::setLabelText(StyledText text) {
    // The label owns its text, so it can be drawn long after this call. It ignores the state
    // because the colour it gets is already the one for that state.
    setLabel([text = std::move(text)](QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&) {
        text.draw(painter, rect, Qt::AlignCenter, color);
    });
}

void StyledButton::setLabelColor(const QColor& color) {
    m_labelColor = color;
    update();
}

void StyledButton::setAccessibleLabel(const QString& label, const QString& help) {
    setAccessibleNameIfChanged(this, label);
    setToolTipIfChanged(this, help);
}

void StyledButton::setSelectedTrait(bool selected) {
    if (m_selectedTrait == selected) {
        return;
    }
    // Set before the announcement, because updateAccessibleState answers readers from this member.
    m_selectedTrait = selected;
    announceSelectionChange(this);
}

ButtonState StyledButton::buttonState() const {
    ButtonState state;
    state.isPressed = isDown();
    // This flips at once while hover moves gradually, so a style can see isHovered true with hover
    // still at 0.4.
    state.isHovered = m_isHovered;
    state.isFocused = showsKeyboardFocus();
    state.isEnabled = isEnabled();
    state.hover = m_hover;
    return state;
}

void StyledButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // A label's text takes its direction from its own letters, not the button's left to right.
    painter.setLayoutDirection(Qt::LayoutDirectionAuto);
    const ButtonState state = buttonState();
    const QRectF bounds(rect());
    // Set before anything is drawn, so that background, label and overlay all fade with it.
    painter.setOpacity(m_style->opacity(state));
    m_style->drawBackground(painter, bounds, state);
    // Calling an empty std::function throws, so a button without a label skips this and still gets
    // its background and overlay.
    if (m_label) {
        m_label(painter, m_style->labelRect(bounds), m_style->labelColor(state).value_or(m_labelColor), state);
    }
    m_style->drawOverlay(painter, bounds, state);
}

void StyledButton::enterEvent(QEnterEvent* event) {
    setHovered(true);
    QAbstractButton::enterEvent(event);
}

void StyledButton::leaveEvent(QEvent* event) {
    setHovered(false);
    QAbstractButton::leaveEvent(event);
}

// Repeated calls with the same value return early and so do not restart a running animation.
void StyledButton::setHovered(bool hovered) {
    if (m_isHovered == hovered) {
        return;
    }
    m_isHovered = hovered;
    const double target = hovered ? 1 : 0;
    m_hoverAnimation.stop();
    const int duration = m_style->hoverAnimationMilliseconds();
    // A style without an animation gets the end value at once. The old run is already stopped, so
    // none of its steps can overwrite it.
    if (duration <= 0) {
        m_hover = target;
        update();
        return;
    }
    m_hoverAnimation.setDuration(duration);
    // Starting from the value reached avoids a jump: a pointer that leaves at 0.4 fades from 0.4
    // to 0, not from 1.
    m_hoverAnimation.setStartValue(m_hover);
    m_hoverAnimation.setEndValue(target);
    m_hoverAnimation.start();
}

// A point inside the widget's rectangle but outside the style's shape does not press the button.
bool StyledButton::hitButton(const QPoint& position) const {
    return m_style->hitShape(QRectF(rect())).contains(QPointF(position));
}

void StyledButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

void StyledButton::setAccessibleValue(const QString& value) {
    if (m_accessibleValue == value) {
        return;
    }
    // Read before m_accessibleValue changes, because accessibleValue returns that member: the
    // announcement needs the description from before beside the new value.
    const QString description = readerDescription(this);
    m_accessibleValue = value;
    announceValueChange(this, value, description);
}
