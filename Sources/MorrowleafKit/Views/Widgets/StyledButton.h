#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/ButtonStyle.h"
#include "Views/Style/StyledText.h"
#include "Views/Widgets/KeyboardFocusButton.h"

#include <QAbstractButton>
#include <QVariantAnimation>
#include <functional>
#include <memory>

// A button drawn by a ButtonStyle around a painted label. It takes keyboard focus from the keyboard only and draws
// its focus itself (through the style) only as KeyboardFocus says; its
// accessibility label is also its tooltip unless given another, and an accessibility press clicks it at once.
class StyledButton : public KeyboardFocusButton, public AccessibleView {
    Q_OBJECT

public:
    // Draws the label in `rect` in `color` (the style's label colour, else the button's).
    using Label = std::function<void(QPainter& painter, const QRectF& rect, const QColor& color, const ButtonState&)>;

    // What the button is to a reader, fixed when it is made: readers keep the role they read first. A choice is one
    // of exclusive choices (a page, a mode, a picker's cell), chosen while it has the selected trait.
    enum class Kind { action, choice };

    explicit StyledButton(std::shared_ptr<const ButtonStyle> style, QWidget* parent = nullptr,
                          Kind kind = Kind::action);

    void setButtonStyle(std::shared_ptr<const ButtonStyle> style);
    const ButtonStyle& buttonStyle() const { return *m_style; }
    void setLabel(Label label);
    // A label of styled text, centred.
    void setLabelText(StyledText text);
    void setLabelColor(const QColor& color);
    // The accessibility label and the tooltip.
    void setAccessibleLabel(const QString& label, const QString& help);
    void setAccessibleLabel(const QString& label) { setAccessibleLabel(label, label); }
    // The selected trait of a choice (the page switcher's shown page). A choice hears its value as that state.
    void setSelectedTrait(bool selected);
    // What the button shows beside its label ("Selected", a month's title); none by default.
    void setAccessibleValue(const QString& value);

    ButtonState buttonState() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override { return m_accessibleValue; }
    bool isAccessibleValueAState() const override { return m_kind == Kind::choice; }
    void updateAccessibleState(QAccessible::State& state) const override { state.selected = m_selectedTrait; }
    bool isExclusiveChoice() const override { return m_kind == Kind::choice; }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;

private:
    void setHovered(bool hovered);

    std::shared_ptr<const ButtonStyle> m_style;
    Label m_label;
    QColor m_labelColor;
    bool m_isHovered = false;
    Kind m_kind;
    bool m_selectedTrait = false;
    QString m_accessibleValue;
    double m_hover = 0;
    QVariantAnimation m_hoverAnimation;
};
