#include "Views/Style/KeyboardFocusButton.h"

#include <QFocusEvent>
#include <QMouseEvent>

void KeyboardFocusButton::mousePressEvent(QMouseEvent* event) {
    m_focusLook.pointerPressed();
    QAbstractButton::mousePressEvent(event);
    update();
}

void KeyboardFocusButton::focusInEvent(QFocusEvent* event) {
    m_focusLook.focusIn(*event);
    QAbstractButton::focusInEvent(event);
    update();
}

void KeyboardFocusButton::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    update();
}
