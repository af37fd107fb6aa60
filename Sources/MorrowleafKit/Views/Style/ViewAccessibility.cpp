/*
 * Connects widgets to Qt's accessibility through a factory and two handlers that
 * installViewAccessibility registers. The factory gives an AccessibleView an interface that asks
 * the view for its role, value and state at each call, and a plain widget one that only filters
 * its children. Child lists are rebuilt from the live widgets on each query, so an index holds
 * only until the children change. A view's children are its child widgets followed by its painted
 * parts, and counting, indexing and lookup have to agree on that order. The setters and announcers
 * at the end report changes to a reader.
 */
#include "Views/Style/ViewAccessibility.h"

#include "Accessibility/AccessibilityElement.h"
#include "Accessibility/AccessibilityIdentity.h"

#include <QAbstractButton>
#include <QFocusFrame>
#include <QMenu>
#include <QWidget>

namespace {

// Qt asks with the object's most derived class name first and then with each base class, so a view
// is caught on the first call, whatever its class. The cast goes through dynamic_cast because
// AccessibleView is no QObject.
QAccessibleInterface* viewFactory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return nullptr;
    }
    if (auto* view = dynamic_cast<AccessibleView*>(object)) {
        return new AccessibleViewInterface(widget, view);
    }
    // Asked for the base class: no interface of Qt's own fits better.
    if (className == QLatin1StringView("QWidget")) {
        return new AccessibleContainerInterface(widget);
    }
    // Null lets Qt go on to its other factories and to the next base class, which is how a
    // standard control keeps Qt's own interface.
    return nullptr;
}

// The child widgets Qt's own interfaces list as elements.
bool isElementWidget(const QWidget* widget) {
    // A dialog or popup can be among a widget's children while being a window of its own, so it is
    // no element inside this one.
    return !widget->isWindow() && qobject_cast<const QFocusFrame*>(widget) == nullptr &&
           qobject_cast<const QMenu*>(widget) == nullptr &&
           widget->objectName() != QLatin1StringView("qt_rubberband") &&
           widget->objectName() != QLatin1StringView("qt_spinbox_lineedit");
}

// The answer tells whether the object is a widget that could be asked, not whether the focus
// moved.
bool setWidgetFocus(QObject* object, bool focused) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return false;
    }
    if (focused) {
        widget->setFocus(Qt::OtherFocusReason);
    } else if (widget->hasFocus()) {
        // Taking focus away from a widget that does not hold it changes nothing, so the focus of
        // another widget stays put.
        widget->clearFocus();
    }
    return true;
}

// A plain button clicks at once; our own views press themselves through their interface.
bool pressWidget(QObject* object) {
    // The view is tried before the button: a class that is both is pressed through
    // accessiblePress, and one that is not pressable answers false without falling through to
    // click().
    if (auto* view = dynamic_cast<AccessibleView*>(object)) {
        if (!view->isAccessiblyPressable()) {
            return false;
        }
        // Handed on whatever the view's state, though a disabled view lists no press: it swallows the press itself,
        // so that a check of disabled controls sees what the view does with it.
        view->accessiblePress();
        return true;
    }
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr) {
        return false;
    }
    // The button itself swallows a press while disabled, as it does a click.
    button->click();
    return true;
}

} // namespace

AccessibleContainerInterface::AccessibleContainerInterface(QWidget* widget, QAccessible::Role role)
    : QAccessibleWidget(widget, role) {}

QList<QWidget*> AccessibleContainerInterface::shownChildWidgets() const {
    QList<QWidget*> widgets;
    // children() also holds layouts and other objects that are no widgets; the cast drops them.
    // Widgets that are merely not visible stay in the list, so their siblings keep their indices.
    for (QObject* child : widget()->children()) {
        auto* childWidget = qobject_cast<QWidget*>(child);
        if (childWidget != nullptr && isElementWidget(childWidget) && !AccessibilityIdentity::isHidden(childWidget)) {
            widgets.append(childWidget);
        }
    }
    return widgets;
}

int AccessibleContainerInterface::childCount() const {
    return static_cast<int>(shownChildWidgets().size());
}

QAccessibleInterface* AccessibleContainerInterface::child(int index) const {
    const QList<QWidget*> widgets = shownChildWidgets();
    if (index < 0 || index >= widgets.size()) {
        return nullptr;
    }
    return QAccessible::queryAccessibleInterface(widgets.at(index));
}

int AccessibleContainerInterface::indexOfChild(const QAccessibleInterface* child) const {
    if (child == nullptr) {
        return -1;
    }
    // An interface without a widget behind it casts to null, which the list never holds, so it
    // gets -1.
    return static_cast<int>(shownChildWidgets().indexOf(qobject_cast<QWidget*>(child->object())));
}

QAccessibleInterface* AccessibleContainerInterface::childAt(int x, int y) const {
    const QList<QWidget*> widgets = shownChildWidgets();
    // Later siblings are stacked above earlier ones, so the search runs backwards to find the
    // topmost element where two overlap.
    for (auto widget = widgets.crbegin(); widget != widgets.crend(); ++widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(*widget);
        if (element != nullptr && !element->state().invisible && element->rect().contains(x, y)) {
            return element;
        }
    }
    return nullptr;
}

// The view and the widget are two faces of one object, so m_view is borrowed and must not be
// deleted here.
AccessibleViewInterface::AccessibleViewInterface(QWidget* widget, AccessibleView* view)
    : AccessibleContainerInterface(widget, view->accessibleRole()), m_view(view), m_painted(this) {}

QAccessible::Role AccessibleViewInterface::role() const {
    return m_view->accessibleRole();
}

QString AccessibleViewInterface::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return widget()->accessibleName();
    case QAccessible::Value:
        return m_view->accessibleValue();
    case QAccessible::Help:
        return widget()->toolTip();
    case QAccessible::Description:
        // A value that is also a state is passed as an empty string, or a reader would hear it
        // twice.
        return AccessibilityIdentity::description(m_view->isAccessibleValueAState() ? QString()
                                                                                    : m_view->accessibleValue(),
                                                  widget()->toolTip(), widget()->accessibleDescription());
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleViewInterface::state() const {
    // Qt's flags come first, so the view can add to them or override them.
    QAccessible::State state = QAccessibleWidget::state();
    m_view->updateAccessibleState(state);
    return state;
}

QRect AccessibleViewInterface::rect() const {
    // With margins of 4 on each side, a widget of 100 by 40 at (10, 10) reports 92 by 32 at (14,
    // 14).
    return QAccessibleWidget::rect().marginsRemoved(m_view->accessibleFrameMargins());
}

int AccessibleViewInterface::widgetChildCount() const {
    return m_view->ignoresAccessibleChildren() ? 0 : AccessibleContainerInterface::childCount();
}

void AccessibleViewInterface::refreshPaintedParts() const {
    std::vector<AccessibilityPaintedContent> parts;
    if (!m_view->ignoresAccessibleChildren()) {
        parts = m_view->accessiblePaintedParts();
        for (auto& part : parts) {
            // Only the corner is mapped to the screen; the size carries over unchanged.
            part.frame = QRectF(widget()->mapToGlobal(part.frame.topLeft()), part.frame.size());
        }
    }
    // The update also runs with an empty list, so a view that starts to ignore its children drops
    // the parts it listed before.
    m_painted.update(std::move(parts));
}

int AccessibleViewInterface::childCount() const {
    refreshPaintedParts();
    return widgetChildCount() + m_painted.count();
}

// With 2 child widgets and 3 painted parts, indices 0 and 1 are widgets and index 3 is painted
// part 1. A negative index goes to the base class, which answers null.
QAccessibleInterface* AccessibleViewInterface::child(int index) const {
    const int widgets = widgetChildCount();
    if (index < widgets) {
        return AccessibleContainerInterface::child(index);
    }
    refreshPaintedParts();
    return m_painted.child(index - widgets);
}

int AccessibleViewInterface::indexOfChild(const QAccessibleInterface* child) const {
    const int painted = m_painted.indexOf(child);
    if (painted >= 0) {
        // The reverse of child(): painted part 1 behind 2 widgets has index 3.
        return widgetChildCount() + painted;
    }
    return m_view->ignoresAccessibleChildren() ? -1 : AccessibleContainerInterface::indexOfChild(child);
}

QAccessibleInterface* AccessibleViewInterface::childAt(int x, int y) const {
    if (m_view->ignoresAccessibleChildren()) {
        return nullptr;
    }
    refreshPaintedParts();
    // A painted part wins over a child widget at the same point.
    if (QAccessibleInterface* part = m_painted.childAt(QPointF(x, y))) {
        return part;
    }
    return AccessibleContainerInterface::childAt(x, y);
}

QStringList AccessibleViewInterface::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (m_view->isAccessiblyPressable() && widget()->isEnabled()) {
        names.prepend(pressAction());
    }
    return names;
}

void AccessibleViewInterface::doAction(const QString& actionName) {
    // Handed on whatever the view's state: a disabled view swallows the press itself, so that a check of disabled
    // controls sees what the view does with it.
    if (actionName == pressAction() && m_view->isAccessiblyPressable()) {
        m_view->accessiblePress();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

void installViewAccessibility() {
    // The initialiser of the static runs on the first call alone, so repeated calls are harmless.
    static const bool installed = [] {
        QAccessible::installFactory(viewFactory);
        AccessibilityElement::setFocusHandler(setWidgetFocus);
        AccessibilityElement::setPressHandler(pressWidget);
        return true;
    }();
    (void)installed;
}

void setAccessibleNameIfChanged(QWidget* widget, const QString& name) {
    if (widget->accessibleName() != name) {
        widget->setAccessibleName(name);
    }
}

void setAccessibleDescriptionIfChanged(QWidget* widget, const QString& description) {
    if (widget->accessibleDescription() != description) {
        widget->setAccessibleDescription(description);
    }
}

void setToolTipIfChanged(QWidget* widget, const QString& toolTip) {
    if (widget->toolTip() != toolTip) {
        widget->setToolTip(toolTip);
        // Qt says nothing of a new tooltip, which is the element's description.
        if (QAccessible::isActive()) {
            // The event can live on the stack, as updateAccessibility is done with it on return.
            QAccessibleEvent event(widget, QAccessible::DescriptionChanged);
            QAccessible::updateAccessibility(&event);
        }
    }
}

// The flags in `changed` say which states differ, not their new values, so the widget must already
// be in its new state when this is called.
void announceAccessibleStateChange(QWidget* widget, QAccessible::State changed) {
    if (QAccessible::isActive()) {
        QAccessibleStateChangeEvent event(widget, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void announceSelectionChange(QWidget* widget) {
    QAccessible::State changed;
    // Both flags are set even when the choice was just given up, since they mark a change.
    changed.checked = true;
    changed.selected = true;
    announceAccessibleStateChange(widget, changed);
}
