/*
 * Presents a line edit to readers, adding its value, description and state to the text handling of
 * AccessibleFieldText, which reaches the line edit through field(). Reading the value depends on
 * the echo mode, and writing it goes through the base class as typing does.
 */
#include "Views/Readers/AccessibleLineEditInterface.h"

#include <QLineEdit>

AccessibleLineEditInterface::AccessibleLineEditInterface(QLineEdit* lineEdit)
    : AccessibleFieldText(lineEdit, QAccessible::EditableText) {}

QLineEdit* AccessibleLineEditInterface::field() const {
    return qobject_cast<QLineEdit*>(object());
}

QString AccessibleLineEditInterface::text(QAccessible::Text t) const {
    const QLineEdit* line = field();
    if (t == QAccessible::Value && line != nullptr) {
        switch (line->echoMode()) {
        case QLineEdit::Normal:
            return line->text();
        case QLineEdit::NoEcho:
            return {};
        case QLineEdit::Password:
        case QLineEdit::PasswordEchoOnEdit:
            // One star for each character, not each UTF-16 unit, so the value is as long as the
            // count readers are given.
            return QString(characterCount(), QLatin1Char('*'));
        }
    }
    // The base class is asked first, so that the placeholder stands in only for an empty
    // description.
    const QString stated = QAccessibleWidget::text(t);
    if (t == QAccessible::Description && stated.isEmpty() && line != nullptr) {
        return line->placeholderText();
    }
    return stated;
}

void AccessibleLineEditInterface::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value) {
        typeWholeText(text);
        return;
    }
    QAccessibleWidget::setText(t, text);
}

QAccessible::State AccessibleLineEditInterface::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    if (const QLineEdit* line = field()) {
        state.editable = true;
        state.selectableText = true;
        state.readOnly = line->isReadOnly();
        // A field that echoes nothing counts as a password too.
        state.passwordEdit = line->echoMode() != QLineEdit::Normal;
    }
    return state;
}
