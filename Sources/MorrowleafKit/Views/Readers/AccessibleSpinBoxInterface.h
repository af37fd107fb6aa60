#pragma once

#include "Views/Readers/AccessibleFieldText.h"

#include <QAccessible>
#include <QString>
#include <QStringList>
#include <QVariant>

class QAbstractSpinBox;
class QLineEdit;

// A spin box (the colour panel's hue, saturation, value, red, green and blue) to readers: a spin button named by its
// label, whose value is its number, stepped up and down by the increase and decrease actions, and whose text is that
// of the line edit it is edited in, as AccessibleFieldText answers. It has no children: readers know its line edit
// only through it. It names no smallest step, and lists no action beyond the focus: Qt's platform bridge offers
// readers the steps of anything with a value.
class AccessibleSpinBoxInterface : public AccessibleFieldText, public QAccessibleValueInterface {
public:
    explicit AccessibleSpinBoxInterface(QAbstractSpinBox* spinBox);

    QLineEdit* field() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    QString text(QAccessible::Text t) const override;
    using AccessibleFieldText::text;
    void setText(QAccessible::Text t, const QString& text) override;
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QAbstractSpinBox* spinBox() const;
    // A spin box of numbers (QSpinBox, QDoubleSpinBox) has a value; its property of that name, else nothing.
    QVariant number(const char* property) const;
};
