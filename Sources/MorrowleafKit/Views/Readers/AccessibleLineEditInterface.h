#pragma once

#include "Views/Readers/AccessibleFieldText.h"

#include <QAccessible>
#include <QString>

class QLineEdit;

// A line edit (ours, and those of Qt's panels) to readers: editable text named by its label, its placeholder its
// description while nothing else describes it, its value its text (a password's masked), its text as
// AccessibleFieldText answers.
class AccessibleLineEditInterface : public AccessibleFieldText {
public:
    explicit AccessibleLineEditInterface(QLineEdit* lineEdit);

    QLineEdit* field() const override;
    QString text(QAccessible::Text t) const override;
    using AccessibleFieldText::text;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
};
