/*
 * Tells the focus look about each focus gained, and repaints the button when focus comes or goes.
 */
#include "Views/Widgets/KeyboardFocusButton.h"

#include <QFocusEvent>

void KeyboardFocusButton::focusInEvent(QFocusEvent* event) {
    m_focusLook.focusIn(*event);
    QAbstractButton::focusInEvent(event);
    update();
}

void KeyboardFocusButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}
