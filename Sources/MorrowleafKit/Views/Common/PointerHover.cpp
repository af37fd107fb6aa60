#include "Views/Common/PointerHover.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

PointerHover::PointerHover(QObject* parent) : QObject(parent) {}

void PointerHover::follow(QWindow* window) {
    if (window == m_window) {
        return;
    }
    if (m_window != nullptr) {
        m_window->removeEventFilter(this);
    }
    m_window = window;
    m_pointer.reset();
    if (m_window != nullptr) {
        m_window->installEventFilter(this);
    }
}

void PointerHover::refreshSoon() {
    if (m_isRefreshDue || !m_pointer) {
        return;
    }
    m_isRefreshDue = true;
    // After every hide of the change: the widget under the pointer is then the one that stays.
    QTimer::singleShot(0, this, [this] {
        m_isRefreshDue = false;
        refresh();
    });
}

bool PointerHover::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_pointer = static_cast<QMouseEvent*>(event)->position();
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            m_pointer.reset();
            break;
        default:
            break;
        }
    }
    return false;
}

void PointerHover::refresh() {
    // A pressed button belongs to a drag or a press that owns the pointer until it ends.
    if (m_window == nullptr || !m_pointer || !m_window->isVisible() ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    const QPointF place = *m_pointer;
    QMouseEvent move(QEvent::MouseMove, place, place, m_window->mapToGlobal(place), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(m_window, &move);
}
