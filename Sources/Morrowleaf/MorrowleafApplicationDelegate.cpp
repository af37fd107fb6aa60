/*
 * Finds the main window after launch and brings it back on a reopen request. Launch makes one
 * attempt at once, and a repeating timer makes the rest until a window is found or the attempts
 * run out. A reopen looks again by itself, even after that.
 */
#include "MorrowleafApplicationDelegate.h"

#include "Acceptance/Toolkit/AcceptanceWindows.h"

#include <QApplication>
#include <QWidget>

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
    // A reopen between two ticks may already have captured the window.
    if (!m_mainWindow.isNull() || m_attempts >= captureAttempts) {
        m_captureTimer.stop();
        return;
    }
    ++m_attempts;
    retainMainWindowIfAvailable();
    if (!m_mainWindow.isNull() || m_attempts >= captureAttempts) {
        m_captureTimer.stop();
    } else if (!m_captureTimer.isActive()) {
        // The first try is immediate, so the twentieth comes about 1.9 seconds after launch.
        m_captureTimer.start();
    }
}

void MorrowleafApplicationDelegate::retainMainWindowIfAvailable() {
    if (m_mainWindow.isNull()) {
        // The oldest window that is no panel: the rule the acceptance run finds the main window by.
        m_mainWindow = AcceptanceWindows::firstMainCapableWindow();
    }
}

void MorrowleafApplicationDelegate::showMainWindow() {
    retainMainWindowIfAvailable();
    if (m_mainWindow.isNull()) {
        return;
    }
    // Clears the minimised bit alone, so a maximised window comes back maximised.
    m_mainWindow->setWindowState(m_mainWindow->windowState() & ~Qt::WindowMinimized);
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

bool MorrowleafApplicationDelegate::applicationShouldHandleReopen(bool) {
    showMainWindow();
    return true;
}
