/*
 * Filters one control's events to set and unset its cursor, and lets each event through to the
 * control.
 */
#include "Views/Interaction/ApplicationPointingCursor.h"

#include <QEvent>
#include <QWidget>

ApplicationPointingCursor::ApplicationPointingCursor(QWidget* control) : QObject(control), m_control(control) {
    // Qt sends the hover events only with this attribute. HoverMove matters for a control enabled
    // under the pointer, which gets no new Enter: the next move brings the hand.
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
}

bool ApplicationPointingCursor::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_control) {
        return false;
    }
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        if (m_control->isEnabled()) {
            m_isInside = true;
            m_control->setCursor(Qt::PointingHandCursor);
        }
        break;
    case QEvent::Leave:
    case QEvent::HoverLeave:
        leave();
        break;
    case QEvent::EnabledChange:
        if (!m_control->isEnabled()) {
            leave();
        }
        break;
    case QEvent::Hide:
        if (m_isInside) {
            m_control->unsetCursor();
        }
        break;
    default:
        break;
    }
    return false;
}

void ApplicationPointingCursor::leave() {
    // The cursor is unset only if the hand was set here, so leaving a control that stayed disabled
    // does not clear a cursor it had otherwise.
    if (m_isInside) {
        m_control->unsetCursor();
    }
    m_isInside = false;
}

void applicationPointingCursor(QWidget* control) {
    new ApplicationPointingCursor(control);
}
