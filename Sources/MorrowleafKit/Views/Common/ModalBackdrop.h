#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Views/Readers/ViewAccessibility.h"

#include <QAbstractButton>
#include <functional>

// The full-window colour behind a modal dialog. It takes every click over its rectangle: with an action it is a
// button that never takes keyboard focus and runs the action; without one it only swallows the click. Either way
// it is one element carrying its label and identifier.
class ModalBackdrop : public QAbstractButton, public AccessibleView {
    Q_OBJECT

public:
    ModalBackdrop(QColor color, std::string_view label, std::string_view identifier, std::function<void()> action,
                  QWidget* parent = nullptr);

    const QColor& color() const { return m_color; }
    bool hasAction() const { return static_cast<bool>(m_action); }
    // For fading in and out: the colour's opacity is multiplied by it.
    void setFade(double fade);

    QAccessible::Role accessibleRole() const override {
        return hasAction() ? QAccessible::Button : QAccessible::Grouping;
    }
    bool isAccessiblyPressable() const override { return hasAction(); }
    void accessiblePress() override { click(); }
    bool ignoresAccessibleChildren() const override { return true; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    std::function<void()> m_action;
    double m_fade = 1;
};
