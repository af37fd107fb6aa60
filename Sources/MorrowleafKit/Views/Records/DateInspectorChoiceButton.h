#pragma once

#include "Views/Readers/ViewAccessibility.h"
#include "Views/Style/StyledText.h"
#include "Views/Widgets/KeyboardFocusButton.h"

#include <QColor>

// One of a date inspector row's three choices: a symbol and a title, washed in the activity's colour while selected.
class DateInspectorChoiceButton : public KeyboardFocusButton, public AccessibleView {
public:
    DateInspectorChoiceButton(const char* title, const char* symbol, QWidget* parent = nullptr);

    // The activity's colour, and the opacity its row paints with (a row that cannot be recorded is faded).
    void setTint(const QColor& tint, double opacity);
    void setChoiceSelected(bool selected);
    // How much of the selected look it shows, from 0 to 1.
    void setSelection(double selection);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleValue() const override;
    bool isAccessibleValueAState() const override { return true; }
    // One of three exclusive choices: selected while it is the recorded one.
    bool isExclusiveChoice() const override { return true; }
    void updateAccessibleState(QAccessible::State& state) const override { state.selected = m_isSelected; }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override { click(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    StyledText m_title;
    const char* m_symbol;
    QColor m_tint;
    double m_opacity = 1;
    bool m_isSelected = false;
    double m_selection = 0;
};
