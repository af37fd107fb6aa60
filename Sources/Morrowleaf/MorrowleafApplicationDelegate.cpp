#include "MorrowleafApplicationDelegate.h"

#include "Accessibility/AccessibilityWindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// A panel is a dialog (the save panel, the colour panel, an alert) or a transient window (tooltip, popup).
bool canBecomeMainWindow(const QWidget* widget) {
    return widget->isWindow() && qobject_cast<const QDialog*>(widget) == nullptr && widget->windowType() == Qt::Window;
}

} // namespace

MorrowleafApplicationDelegate::MorrowleafApplicationDelegate(QObject* parent) : QObject(parent) {
    m_captureTimer.setInterval(captureIntervalMilliseconds);
    m_captureTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_captureTimer, &QTimer::timeout, this, &MorrowleafApplicationDelegate::attemptCapture);
}

void MorrowleafApplicationDelegate::applicationDidFinishLaunching() {
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    m_attempts = 0;
    attemptCapture();
}

void MorrowleafApplicationDelegate::attemptCapture() {
    if (!m_mainWindow.isNull() || m_attempts >= captureAttempts) {
        m_captureTimer.stop();
        return;
    }
    ++m_attempts;
    retainMainWindowIfAvailable();
    if (!m_mainWindow.isNull() || m_attempts >= captureAttempts) {
        m_captureTimer.stop();
    } else if (!m_captureTimer.isActive()) {
        m_captureTimer.start();
    }
}

void MorrowleafApplicationDelegate::retainMainWindowIfAvailable() {
    if (!m_mainWindow.isNull()) {
        return;
    }
    // The application's windows in the order they were created.
    const std::vector<QWindow*> order = AccessibilityWindowRegistry::instance().windows();
    std::vector<QWidget*> candidates;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() != nullptr && canBecomeMainWindow(widget)) {
            candidates.push_back(widget);
        }
    }
    const auto position = [&order](const QWidget* widget) {
        return std::find(order.begin(), order.end(), widget->windowHandle()) - order.begin();
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const QWidget* first, const QWidget* second) { return position(first) < position(second); });
    if (!candidates.empty()) {
        m_mainWindow = candidates.front();
    }
}

void MorrowleafApplicationDelegate::showMainWindow() {
    retainMainWindowIfAvailable();
    if (m_mainWindow.isNull()) {
        return;
    }
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

bool MorrowleafApplicationDelegate::applicationShouldHandleReopen(bool) {
    showMainWindow();
    return true;
}
