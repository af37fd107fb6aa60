#include "Views/Common/PointerHover.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

PointerHover::PointerHover(QObject* parent) : QObject(parent) {
    // The window's pointer events, and the scroll areas in it: an area scrolls by moving its content, and the
    // content's move is all that tells of it.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installEventFilter(this);
    }
}

void PointerHover::follow(QWindow* window) {
    if (window != m_window) {
        m_window = window;
        m_pointer.reset();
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
    if (event->type() == QEvent::Move && isScrolledContent(watched)) {
        refreshSoon();
        return false;
    }
    if (watched == m_window && m_window != nullptr) {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            m_pointer = static_cast<QMouseEvent*>(event)->position();
            m_buttons = static_cast<QMouseEvent*>(event)->buttons();
            break;
        case QEvent::Wheel:
            m_pointer = static_cast<QWheelEvent*>(event)->position();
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

bool PointerHover::isScrolledContent(const QObject* object) const {
    if (m_window == nullptr || !object->isWidgetType()) {
        return false;
    }
    const auto* content = static_cast<const QWidget*>(object);
    const QWidget* viewport = content->parentWidget();
    const auto* area =
        viewport != nullptr ? qobject_cast<const QAbstractScrollArea*>(viewport->parentWidget()) : nullptr;
    return area != nullptr && area->viewport() == viewport && content->window()->windowHandle() == m_window;
}

void PointerHover::refresh() {
    // A pressed button belongs to a drag or a press that owns the pointer until it ends. A drag takes the pointer's
    // events (its release comes once it ends), and the application's buttons may read none meanwhile: the window's
    // own press tells.
    if (m_window == nullptr || !m_pointer || !m_window->isVisible() || m_buttons != Qt::NoButton ||
        QGuiApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    const QPointF place = *m_pointer;
    QMouseEvent move(QEvent::MouseMove, place, place, m_window->mapToGlobal(place), Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(m_window, &move);
}
