/*
 * Presents a spin box to readers as one element with both a number and an editable text. The text
 * side is AccessibleFieldText working on the line edit inside the box. The number side reads and
 * writes the box's Qt properties by name, so one class serves whole and decimal numbers alike.
 */
#include "Views/Readers/AccessibleSpinBoxInterface.h"

#include <QAbstractSpinBox>
#include <QLineEdit>

AccessibleSpinBoxInterface::AccessibleSpinBoxInterface(QAbstractSpinBox* spinBox)
    : AccessibleFieldText(spinBox, QAccessible::SpinBox) {}

QAbstractSpinBox* AccessibleSpinBoxInterface::spinBox() const {
    return qobject_cast<QAbstractSpinBox*>(object());
}

QLineEdit* AccessibleSpinBoxInterface::field() const {
    const QAbstractSpinBox* box = spinBox();
    // QAbstractSpinBox keeps its lineEdit() protected, so the line edit is looked up among the
    // direct children.
    return box != nullptr ? box->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void* AccessibleSpinBoxInterface::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::ValueInterface) {
        // A spin box without a value property, such as a date edit, answers null here and is not
        // offered as a number.
        return number("value").isValid() ? static_cast<QAccessibleValueInterface*>(this) : nullptr;
    }
    return AccessibleFieldText::interface_cast(t);
}

QString AccessibleSpinBoxInterface::text(QAccessible::Text t) const {
    if (const QAbstractSpinBox* box = spinBox(); box != nullptr && t == QAccessible::Value) {
        // The box's whole text, with any prefix and suffix it shows.
        return box->text();
    }
    return QAccessibleWidget::text(t);
}

void AccessibleSpinBoxInterface::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value) {
        typeWholeText(text);
        return;
    }
    QAccessibleWidget::setText(t, text);
}

// Agrees with child, indexOfChild and childAt below, which deny any child; they must change
// together, or readers would be told of a child they cannot reach.
int AccessibleSpinBoxInterface::childCount() const {
    return 0;
}

QAccessibleInterface* AccessibleSpinBoxInterface::child(int) const {
    return nullptr;
}

int AccessibleSpinBoxInterface::indexOfChild(const QAccessibleInterface*) const {
    return -1;
}

QAccessibleInterface* AccessibleSpinBoxInterface::childAt(int, int) const {
    return nullptr;
}

QStringList AccessibleSpinBoxInterface::actionNames() const {
    return QAccessibleWidget::actionNames();
}

void AccessibleSpinBoxInterface::doAction(const QString& actionName) {
    QAbstractSpinBox* box = spinBox();
    const bool steps = actionName == increaseAction() || actionName == decreaseAction();
    if (box == nullptr || !steps) {
        QAccessibleWidget::doAction(actionName);
        return;
    }
    // A step a person can take: not in a spin box that is read-only or disabled.
    if (isWritable() && !box->isReadOnly()) {
        if (actionName == increaseAction()) {
            box->stepUp();
        } else {
            box->stepDown();
        }
    }
}

QVariant AccessibleSpinBoxInterface::number(const char* property) const {
    const QAbstractSpinBox* box = spinBox();
    return box != nullptr ? box->property(property) : QVariant();
}

QVariant AccessibleSpinBoxInterface::currentValue() const {
    return number("value");
}

void AccessibleSpinBoxInterface::setCurrentValue(const QVariant& value) {
    QAbstractSpinBox* box = spinBox();
    // The test for a value must come before the write: setProperty on an object that declares no
    // such property adds a dynamic one, and number("value") would then find it. In a QSpinBox the
    // value is held to its range, so 300 with a maximum of 255 becomes 255.
    if (box != nullptr && isWritable() && !box->isReadOnly() && number("value").isValid()) {
        box->setProperty("value", value);
    }
}

QVariant AccessibleSpinBoxInterface::maximumValue() const {
    return number("maximum");
}

QVariant AccessibleSpinBoxInterface::minimumValue() const {
    return number("minimum");
}

QVariant AccessibleSpinBoxInterface::minimumStepSize() const {
    return {};
}
