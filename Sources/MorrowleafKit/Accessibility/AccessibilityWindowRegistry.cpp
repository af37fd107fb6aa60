#include "Accessibility/AccessibilityWindowRegistry.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPlatformSurfaceEvent>
#include <algorithm>

AccessibilityWindowRegistry& AccessibilityWindowRegistry::instance() {
    // Lives as long as the application object, whose child it is.
    static QPointer<AccessibilityWindowRegistry> registry;
    if (registry.isNull()) {
        registry = new AccessibilityWindowRegistry();
    }
    return *registry;
}

AccessibilityWindowRegistry::AccessibilityWindowRegistry() : QObject(QCoreApplication::instance()) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->handle() != nullptr) {
            add(window);
        }
    }
    QCoreApplication::instance()->installEventFilter(this);
}

bool AccessibilityWindowRegistry::eventFilter(QObject* watched, QEvent* event) {
    const bool surfaceCreated =
        event->type() == QEvent::PlatformSurface &&
        static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() == QPlatformSurfaceEvent::SurfaceCreated;
    if ((surfaceCreated || event->type() == QEvent::Show) && watched->isWindowType()) {
        auto* window = static_cast<QWindow*>(watched);
        if (window->isTopLevel()) {
            add(window);
        }
    }
    return false;
}

void AccessibilityWindowRegistry::add(QWindow* window) {
    const bool known =
        std::any_of(m_windows.begin(), m_windows.end(), [window](const auto& entry) { return entry == window; });
    if (!known) {
        m_windows.emplace_back(window);
    }
}

std::vector<QWindow*> AccessibilityWindowRegistry::windows() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        add(window);
    }
    std::erase_if(m_windows, [](const auto& window) { return window.isNull(); });
    std::vector<QWindow*> windows;
    for (const auto& window : m_windows) {
        if (window->isTopLevel()) {
            windows.push_back(window.data());
        }
    }
    return windows;
}
