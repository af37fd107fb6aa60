#include "Acceptance/Toolkit/AcceptanceWindows.h"

#include "Accessibility/AccessibilityWindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>
#include <QWindow>

namespace AcceptanceWindows {

std::vector<QWidget*> applicationWindows() {
    const QWidgetList widgets = QApplication::topLevelWidgets();
    std::vector<QWidget*> ordered;
    for (QWindow* window : AccessibilityWindowRegistry::instance().windows()) {
        for (QWidget* widget : widgets) {
            if (widget->windowHandle() == window) {
                ordered.push_back(widget);
                break;
            }
        }
    }
    return ordered;
}

bool canBecomeMain(const QWidget* window) {
    return window->isWindow() && qobject_cast<const QDialog*>(window) == nullptr && window->windowType() == Qt::Window;
}

QWidget* firstMainCapableWindow() {
    for (QWidget* window : applicationWindows()) {
        if (canBecomeMain(window)) {
            return window;
        }
    }
    return nullptr;
}

QWidget* mainWindow() {
    for (QWidget* window : applicationWindows()) {
        if (canBecomeMain(window) && window->isVisible()) {
            return window;
        }
    }
    return nullptr;
}

} // namespace AcceptanceWindows
