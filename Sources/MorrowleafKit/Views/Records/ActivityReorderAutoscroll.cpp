#include "Views/Records/ActivityReorderAutoscroll.h"

#include "Views/Records/ActivityReorderSession.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// A tick that comes late (a busy machine) scrolls no further than this much time's worth.
constexpr qint64 longestTickMilliseconds = 100;

} // namespace

ActivityReorderAutoscroll::ActivityReorderAutoscroll(QScrollArea* scrollArea, ActivityReorderSession& session)
    : QObject(scrollArea), m_scrollArea(scrollArea) {
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(tickMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ActivityReorderAutoscroll::tick);
    connect(&session, &ActivityReorderSession::changed, this, [this, &session] {
        if (!session.sourceID()) {
            stop();
        }
    });
}

double ActivityReorderAutoscroll::speed(double y, double height) {
    double depth = 0;
    if (y < margin) {
        depth = -(margin - y);
    } else if (y > height - margin) {
        depth = y - (height - margin);
    }
    return std::clamp(depth, -deepest, deepest) * speedPerPoint;
}

void ActivityReorderAutoscroll::followPointer(const QMimeData* data) {
    m_followsPointer = true;
    m_data = data;
    m_place = QCursor::pos();
    m_remainder = 0;
    m_clock.start();
    m_timer.start();
}

void ActivityReorderAutoscroll::noteDragAt(QPoint global) {
    if (m_followsPointer) {
        return;
    }
    m_place = global;
    if (!m_timer.isActive()) {
        m_remainder = 0;
        m_clock.start();
        m_timer.start();
    }
}

void ActivityReorderAutoscroll::stop() {
    m_timer.stop();
    m_followsPointer = false;
    m_data.clear();
    m_place.reset();
    m_remainder = 0;
}

void ActivityReorderAutoscroll::tick() {
    if (m_followsPointer) {
        m_place = QCursor::pos();
    }
    if (m_scrollArea.isNull() || !m_place) {
        stop();
        return;
    }
    const QWidget* viewport = m_scrollArea->viewport();
    const double velocity = speed(viewport->mapFromGlobal(*m_place).y(), viewport->height());
    const qint64 elapsed = std::min(m_clock.restart(), longestTickMilliseconds);
    QScrollBar* bar = m_scrollArea->verticalScrollBar();
    const bool atEnd = velocity < 0 ? bar->value() <= bar->minimum() : bar->value() >= bar->maximum();
    if (velocity == 0 || atEnd) {
        m_remainder = 0;
        // A drag known from its events alone starts again with the next one.
        if (!m_followsPointer) {
            m_timer.stop();
        }
        return;
    }
    m_remainder += velocity * static_cast<double>(elapsed) / 1000.0;
    const double whole = std::trunc(m_remainder);
    m_remainder -= whole;
    const int before = bar->value();
    bar->setValue(before + static_cast<int>(whole));
    if (bar->value() != before && m_followsPointer) {
        redeliverDrag(*m_place);
    }
}

void ActivityReorderAutoscroll::redeliverDrag(QPoint global) {
    QWindow* window = m_scrollArea->window()->windowHandle();
    if (window == nullptr || m_data.isNull()) {
        return;
    }
    const QPointF local = window->mapFromGlobal(QPointF(global));
    if (!QRectF(QPointF(0, 0), window->size()).contains(local)) {
        return;
    }
    QDragMoveEvent move(local.toPoint(), Qt::MoveAction, m_data.data(), QGuiApplication::mouseButtons(),
                        QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}
