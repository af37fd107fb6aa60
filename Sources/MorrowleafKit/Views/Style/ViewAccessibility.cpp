#include "Views/Style/ViewAccessibility.h"

#include "Accessibility/AccessibilityElement.h"

#include <QAbstractButton>
#include <QWidget>

namespace {

QAccessibleInterface* viewFactory(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* view = dynamic_cast<AccessibleView*>(object);
    if (widget == nullptr || view == nullptr) {
        return nullptr;
    }
    return new AccessibleViewInterface(widget, view);
}

bool setWidgetFocus(QObject* object, bool focused) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr) {
        return false;
    }
    if (focused) {
        widget->setFocus(Qt::OtherFocusReason);
    } else if (widget->hasFocus()) {
        widget->clearFocus();
    }
    return true;
}

// A plain button clicks at once; our own views press themselves through their interface.
bool pressWidget(QObject* object) {
    auto* button = qobject_cast<QAbstractButton*>(object);
    if (button == nullptr || dynamic_cast<AccessibleView*>(object) != nullptr) {
        return false;
    }
    // The button itself swallows a press while disabled, as it does a click.
    button->click();
    return true;
}

} // namespace

AccessibleViewInterface::AccessibleViewInterface(QWidget* widget, AccessibleView* view)
    : QAccessibleWidget(widget, view->accessibleRole()), m_view(view), m_painted(this) {}

QAccessible::Role AccessibleViewInterface::role() const {
    return m_view->accessibleRole();
}

QString AccessibleViewInterface::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return widget()->accessibleName();
    case QAccessible::Value:
        return m_view->accessibleValue();
    case QAccessible::Description:
        return widget()->accessibleDescription();
    case QAccessible::Help:
        return widget()->toolTip();
    default:
        return QAccessibleWidget::text(t);
    }
}

QAccessible::State AccessibleViewInterface::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    m_view->updateAccessibleState(state);
    return state;
}

QRect AccessibleViewInterface::rect() const {
    return QAccessibleWidget::rect().marginsRemoved(m_view->accessibleFrameMargins());
}

int AccessibleViewInterface::widgetChildCount() const {
    return m_view->ignoresAccessibleChildren() ? 0 : QAccessibleWidget::childCount();
}

void AccessibleViewInterface::refreshPaintedParts() const {
    std::vector<AccessibilityPaintedContent> parts;
    if (!m_view->ignoresAccessibleChildren()) {
        parts = m_view->accessiblePaintedParts();
        for (auto& part : parts) {
            part.frame = QRectF(widget()->mapToGlobal(part.frame.topLeft()), part.frame.size());
        }
    }
    m_painted.update(std::move(parts));
}

int AccessibleViewInterface::childCount() const {
    refreshPaintedParts();
    return widgetChildCount() + m_painted.count();
}

QAccessibleInterface* AccessibleViewInterface::child(int index) const {
    const int widgets = widgetChildCount();
    if (index < widgets) {
        return QAccessibleWidget::child(index);
    }
    refreshPaintedParts();
    return m_painted.child(index - widgets);
}

int AccessibleViewInterface::indexOfChild(const QAccessibleInterface* child) const {
    const int painted = m_painted.indexOf(child);
    if (painted >= 0) {
        return widgetChildCount() + painted;
    }
    return m_view->ignoresAccessibleChildren() ? -1 : QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* AccessibleViewInterface::childAt(int x, int y) const {
    if (m_view->ignoresAccessibleChildren()) {
        return nullptr;
    }
    refreshPaintedParts();
    if (QAccessibleInterface* part = m_painted.childAt(QPointF(x, y))) {
        return part;
    }
    return QAccessibleWidget::childAt(x, y);
}

QStringList AccessibleViewInterface::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (m_view->isAccessiblyPressable()) {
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
    static const bool installed = [] {
        QAccessible::installFactory(viewFactory);
        AccessibilityElement::setFocusHandler(setWidgetFocus);
        AccessibilityElement::setPressHandler(pressWidget);
        return true;
    }();
    (void)installed;
}
