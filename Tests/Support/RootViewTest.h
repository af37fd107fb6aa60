#pragma once

#include "Accessibility/AccessibilityElement.h"
#include "Support/RuntimeTestSupport.h"
#include "Views/Root/ApplicationRootView.h"

#include <QSize>
#include <QWidget>
#include <memory>
#include <string_view>

// The view tests' fixture: the root view in a main window shown offscreen on a 1920 × 1080 screen, over a runtime
// with a store in a fresh folder and the test's clock. Elements are found as the acceptance code finds them,
// through the accessibility tree by their identifier constants; a failed lookup fails the test and prints the
// elements whose identifiers come closest, with their paths.
class RootViewTest : public RuntimeTest {
protected:
    void TearDown() override;

    // When set before `show`, the runtime's waits end when the test's clock reaches them rather than after real
    // time: the test moves `now` and the event loop lets them finish.
    bool waitsOnTestClock = false;

    // Shows a new window; a test shows one at a time.
    ApplicationRootView& show(const ApplicationConfiguration& configuration, QSize size = QSize(1360, 780),
                              ApplicationRuntime::Dependencies dependencies = {}, bool septemberScreenshot = false);
    void resizeWindow(QSize size);
    void showFullScreen();
    void showNormal();

    ApplicationRuntime& runtime() { return *m_runtime; }
    ApplicationRootView& root() { return *m_root; }
    QWidget& window() { return *m_window; }

    // Lets layout and queued reports finish.
    void settle(std::chrono::milliseconds duration = std::chrono::milliseconds(30));
    // Runs the event loop until the condition holds (an animation ended, a timer fired); false after 10 s.
    bool waitFor(const std::function<bool()>& condition);

    std::optional<AccessibilityElement> find(std::string_view identifier);
    AccessibilityElement element(std::string_view identifier);
    // In points, from the top-left corner of the window's content.
    QRectF frame(const AccessibilityElement& element);
    QRectF frame(std::string_view identifier) { return frame(element(identifier)); }
    // The accessibility label (the description).
    QString label(const AccessibilityElement& element);
    QString help(const AccessibilityElement& element);
    bool isEnabled(const AccessibilityElement& element);
    // Whether this process's walk lists "AXPress", and whether the element's interface, which a screen reader reads
    // through Qt's bridge, offers a press.
    bool hasPress(const AccessibilityElement& element);
    bool offersReaderPress(const AccessibilityElement& element);
    void press(std::string_view identifier);
    // Escape as the keyboard sends it to the window; true when a view took it.
    bool pressEscape();
    // The pointer moved to, or clicked at, a point in `frame`'s coordinates, given to the window as the window
    // system gives it, so that Qt finds the widget under it (masks and enter and leave events included).
    void movePointerTo(QPointF point);
    void clickAt(QPointF point);
    // A press and release sent to `target` itself at `local`, whatever lies above it there.
    void clickOn(QWidget* target, QPointF local);
    // A press held at `point` (as above), and its release there.
    void pressPointerAt(QPointF point);
    void releasePointerAt(QPointF point);
    // The pointer leaves the window, as the window system tells it.
    void pointerLeavesWindow();

private:
    std::unique_ptr<ApplicationRuntime> m_runtime;
    std::unique_ptr<QWidget> m_window;
    ApplicationRootView* m_root = nullptr;
};

QString qText(std::string_view text);
