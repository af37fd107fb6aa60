#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <vector>

// The application's windows in the order they were created, which is the order the accessibility tree lists them
// in. Qt keeps no such order, so the registry watches, from its creation on, every window's platform surface being
// created (a widget's window gets one when it is first shown); a window it never saw created joins at the end, in
// Qt's order, when the windows are next asked for. Made on first use; main thread only.
class AccessibilityWindowRegistry : public QObject {
    Q_OBJECT

public:
    static AccessibilityWindowRegistry& instance();

    // Every living top-level window, visible or not, oldest first.
    std::vector<QWindow*> windows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AccessibilityWindowRegistry();
    void add(QWindow* window);

    std::vector<QPointer<QWindow>> m_windows;
};
