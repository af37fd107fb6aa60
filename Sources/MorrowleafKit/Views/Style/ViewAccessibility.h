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
// accessible name is its label, its tooltip its help text, its accessible description what it tells a screen reader
// besides, and its objectName its identifier.
class AccessibleView {
public:
    virtual ~AccessibleView() = default;

    virtual QAccessible::Role accessibleRole() const = 0;
    virtual QString accessibleValue() const { return {}; }
    // Whether the value is also a state a reader hears (selected, checked): then it stays out of the description.
    virtual bool isAccessibleValueAState() const { return false; }
    virtual void updateAccessibleState(QAccessible::State&) const {}
    // A pressable view offers its press while enabled. A disabled one offers none to a screen reader, and swallows a
    // press sent anyway (this process's walk still lists one, as the platform does for a disabled button).
    virtual bool isAccessiblyPressable() const { return false; }
    virtual void accessiblePress() {}
    // One element that ignores its children: no child widget or painted part shows.
    virtual bool ignoresAccessibleChildren() const { return false; }
    // Painted parts follow the child widgets, in order; frames in the widget's own coordinates.
    virtual std::vector<AccessibilityPaintedContent> accessiblePaintedParts() const { return {}; }
    // What of the widget's rectangle is no part of the element (room for a shadow drawn around it).
    virtual QMargins accessibleFrameMargins() const { return {}; }
};

// The interface of a plain widget: its children are its child widgets, those hidden from accessibility left out
// (AccessibilityIdentity::setHidden).
class AccessibleContainerInterface : public QAccessibleWidget {
public:
    explicit AccessibleContainerInterface(QWidget* widget, QAccessible::Role role = QAccessible::Client);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;

protected:
    // The child widgets that are elements, in Qt's order.
    QList<QWidget*> shownChildWidgets() const;
};

// The interface of every AccessibleView.
class AccessibleViewInterface : public AccessibleContainerInterface {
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

// Makes our views' interfaces (and plain widgets' ones, which leave hidden children out), lets accessibility take
// keyboard focus away from a widget, and makes a press of a plain button click it at once. Once per process; the
// root view calls it.
void installViewAccessibility();

// Setters that tell accessibility only of a real change: Qt announces every call of its own setters.
void setAccessibleNameIfChanged(QWidget* widget, const QString& name);
void setAccessibleDescriptionIfChanged(QWidget* widget, const QString& description);
void setToolTipIfChanged(QWidget* widget, const QString& toolTip);
// Announces a change of the checked or selected state (whichever `changed` names) of a widget's element.
void announceAccessibleStateChange(QWidget* widget, QAccessible::State changed);
// Announces that one of exclusive choices became or stopped being the chosen one. Qt's platform bridge announces a
// checked change, not a selected one, so a choice reports both.
void announceSelectionChange(QWidget* widget);
