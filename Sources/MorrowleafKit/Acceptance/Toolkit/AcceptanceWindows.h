#pragma once

#include <vector>

class QWidget;

// The application's windows as the acceptance run sees them: in the order they were created (the accessibility
// tree's order), panels apart from the one window that can become main. Main thread only.
namespace AcceptanceWindows {

// Every top-level widget with a window, hidden ones included, oldest first.
std::vector<QWidget*> applicationWindows();
// Not a panel: no dialog (alerts, the colour and save panels), no tool tip or pop-up.
bool canBecomeMain(const QWidget* window);
// The first window that can become main, visible or not; null when there is none.
QWidget* firstMainCapableWindow();
// The first window that can become main and is visible; null when there is none.
QWidget* mainWindow();

} // namespace AcceptanceWindows
