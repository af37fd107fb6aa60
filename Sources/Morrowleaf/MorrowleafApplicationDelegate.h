#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include <QTimer>

#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"

class QWidget;

// What the platform's application delegate does: after launch it captures the main window (the first window that
// is no panel and can become main, up to 20 tries 100 ms apart) and keeps it for the life of the process; closing
// the last window does not quit; a reopen request (a second launch on the same store here) brings that same window
// back, de-minimised, active and in front. The acceptance run reaches it through AcceptanceApplicationDelegate.
class MorrowleafApplicationDelegate : public QObject, public AcceptanceApplicationDelegate {
    Q_OBJECT

public:
    static constexpr int captureAttempts = 20;
    static constexpr int captureIntervalMilliseconds = 100;

    explicit MorrowleafApplicationDelegate(QObject* parent = nullptr);

    QWidget* mainWindow() const override { return m_mainWindow.data(); }
    int captureAttemptsMade() const { return m_attempts; }

    void applicationDidFinishLaunching();
    void retainMainWindowIfAvailable();
    void showMainWindow();
    bool applicationShouldTerminateAfterLastWindowClosed() const { return false; }
    // Always true, whatever `hasVisibleWindows` says.
    bool applicationShouldHandleReopen(bool hasVisibleWindows) override;

private:
    void attemptCapture();

    QPointer<QWidget> m_mainWindow;
    QTimer m_captureTimer;
    int m_attempts = 0;
};
