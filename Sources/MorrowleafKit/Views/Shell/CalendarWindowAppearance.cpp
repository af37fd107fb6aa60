/*
 * Follows a host widget to the window that holds it and turns that window's full-screen changes
 * into queued callbacks. Event filters on the host and the window lead to pickUpWindow and
 * windowGeometryDidChange. Both work on the watched window and the last reported state, which
 * restore clears together so that the next window starts with a report of its own.
 */
#include "Views/Shell/CalendarWindowAppearance.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

CalendarWindowAppearance::CalendarWindowAppearance(QWidget* host, std::function<void(bool)> onFullScreenChange)
    : QObject(host), m_host(host), m_onFullScreenChange(std::move(onFullScreenChange)) {
    host->installEventFilter(this);
    pickUpWindow();
}

CalendarWindowAppearance::~CalendarWindowAppearance() {
    restore();
}

bool CalendarWindowAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_host && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)) {
        pickUpWindow();
    } else if (watched == m_styledWindow &&
               (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Resize)) {
        windowGeometryDidChange();
    }
    return false;
}

void CalendarWindowAppearance::pickUpWindow() {
    QWidget* window = m_host->window();
    if (window == nullptr || window == m_styledWindow) {
        return;
    }
    restore();
    m_styledWindow = window;
    if (window != m_host) {
        window->installEventFilter(this);
    }
    windowGeometryDidChange();
}

void CalendarWindowAppearance::windowGeometryDidChange() {
    if (m_styledWindow.isNull()) {
        return;
    }
    const bool isFullScreen = m_styledWindow->isFullScreen();
    // An empty optional equals neither true nor false, so the first look at a newly picked up
    // window goes through.
    if (m_reportedFullScreen == isFullScreen) {
        return;
    }
    m_reportedFullScreen = isFullScreen;
    QTimer::singleShot(0, this, [this, window = m_styledWindow, isFullScreen] {
        if (window.isNull() || window != m_styledWindow || window->isFullScreen() != isFullScreen) {
            return;
        }
        if (m_onFullScreenChange) {
            m_onFullScreenChange(isFullScreen);
        }
    });
}

void CalendarWindowAppearance::restore() {
    // When the host is its own window its filter stays, because it still has to notice a later
    // change of parent.
    if (!m_styledWindow.isNull() && m_styledWindow != m_host) {
        m_styledWindow->removeEventFilter(this);
    }
    m_styledWindow.clear();
    m_reportedFullScreen.reset();
}
