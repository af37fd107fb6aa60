#pragma once

#include "Accessibility/AccessibilityPaintedElement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMargins>
#include <memory>
#include <vector>

class QWidget;

// What one of our widgets tells accessibility beyond what QWidget knows: its role, value, state, whether it can be
// pressed, whether its child widgets count, and the painted parts it shows as children of its own. The widget's
// accessible name is its label, its tooltip its help text and its objectName its identifier.
class AccessibleView {
public:
    virtual ~AccessibleView() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleValue() const { return {}; }
    virtual void updateAccessibleState(QAccessible::State&) const {}
    // A pressable view offers "AXPress" even while disabled; a disabled one ignores it.
    virtual bool isAccessiblyPressable() const { return false; }
    virtual void accessiblePress() {}
    // One element that ignores its children: no child widget or painted part shows.
    virtual bool ignoresAccessibleChildren() const { return false; }
    // Painted parts follow the child widgets, in order; frames in the widget's own coordinates.
    virtual std::vector<AccessibilityPaintedContent> accessiblePaintedParts() const { return {}; }
    // What of the widget's rectangle is no part of the element (room for a shadow drawn around it).
    virtual QMargins accessibleFrameMargins() const { return {}; }
};

// The interface of every AccessibleView.
class AccessibleViewInterface : public QAccessibleWidget {
public:
    AccessibleViewInterface(QWidget* widget, AccessibleView* view);

    QAccessible::Role role() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QRect rect() const override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

private:
    int widgetChildCount() const;
    void refreshPaintedParts() const;

    AccessibleView* m_view;
    mutable AccessibilityPaintedChildren m_painted;
};

// Makes our views' interfaces, lets accessibility take keyboard focus away from a widget, and makes a press of a
// plain button click it at once. Once per process; the root view calls it.
void installViewAccessibility();
