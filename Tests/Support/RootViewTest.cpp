#include "Support/RootViewTest.h"

#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Shell/URLOpener.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

QString qText(std::string_view text) {
    return QString::fromUtf8(text);
}

namespace {

// Finishes once the test's clock has reached the target, looking again each time the event loop comes round.
Task<void> waitForTestClock(const Instant* now, Instant target) {
    while (target.secondsSince(*now) > 0) {
        co_await sleepFor(0.005);
    }
}

} // namespace

void RootViewTest::TearDown() {
    m_window.reset();
    m_root = nullptr;
    m_runtime.reset();
    URLOpener::replace(nullptr);
    RuntimeTest::TearDown();
}

ApplicationRootView& RootViewTest::show(const ApplicationConfiguration& configuration, QSize size,
                                        ApplicationRuntime::Dependencies dependencies, bool septemberScreenshot) {
    m_window.reset();
    if (waitsOnTestClock) {
        CalendarDateClock clock;
        clock.now = [this] { return now; };
        clock.waitUntil = [this](Instant target) { return waitForTestClock(&now, target); };
        m_runtime = std::make_unique<ApplicationRuntime>(configuration, std::move(clock), septemberScreenshot,
                                                         std::move(dependencies));
    } else {
        m_runtime = makeRuntime(configuration, std::move(dependencies), septemberScreenshot);
    }
    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(qText(AccessibilityIdentifiers::mainWindow));
    m_window->setWindowTitle(QStringLiteral("Quillory"));
    auto* layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_root = new ApplicationRootView(*m_runtime, m_window.get());
    layout->addWidget(m_root);
    m_window->resize(size);
    m_window->move(0, 0);
    m_window->show();
    m_window->activateWindow();
    runEventLoopUntil([this] { return m_window->isActiveWindow(); }, std::chrono::seconds(2));
    settle();
    return *m_root;
}

void RootViewTest::resizeWindow(QSize size) {
    m_window->resize(size);
    settle();
}

void RootViewTest::showFullScreen() {
    m_window->showFullScreen();
    runEventLoopUntil([this] { return m_root->isPrimaryWindowFullScreen(); }, std::chrono::seconds(2));
    settle();
}

void RootViewTest::showNormal() {
    m_window->showNormal();
    runEventLoopUntil([this] { return !m_root->isPrimaryWindowFullScreen(); }, std::chrono::seconds(2));
    settle();
}

void RootViewTest::settle(std::chrono::milliseconds duration) {
    runEventLoopFor(duration);
}

bool RootViewTest::waitFor(const std::function<bool()>& condition) {
    return runEventLoopUntil(condition, std::chrono::seconds(10));
}

std::optional<AccessibilityElement> RootViewTest::find(std::string_view identifier) {
    return AccessibilityWalk::elementByIdentifier(qText(identifier));
}

AccessibilityElement RootViewTest::element(std::string_view identifier) {
    if (const auto found = find(identifier)) {
        return *found;
    }
    ADD_FAILURE() << AccessibilityWalk::describeSurroundings(qText(identifier)).toStdString();
    return AccessibilityElement::application();
}

QRectF RootViewTest::frame(const AccessibilityElement& element) {
    const std::optional<QRectF> global = element.frame();
    if (!global) {
        ADD_FAILURE() << "No frame for " << AccessibilityWalk::describePath(element).toStdString();
        return {};
    }
    return global->translated(-QPointF(m_root->mapToGlobal(QPoint(0, 0))));
}

QString RootViewTest::label(const AccessibilityElement& element) {
    const AccessibilityRead read = element.attribute(AccessibilityAttribute::description);
    const QString* text = read.as<QString>();
    return text != nullptr ? *text : QString();
}

QString RootViewTest::help(const AccessibilityElement& element) {
    const AccessibilityRead read = element.attribute(AccessibilityAttribute::help);
    const QString* text = read.as<QString>();
    return text != nullptr ? *text : QString();
}

bool RootViewTest::isEnabled(const AccessibilityElement& element) {
    const AccessibilityRead read = element.attribute(AccessibilityAttribute::enabled);
    const double* number = read.as<double>();
    return number != nullptr && *number != 0;
}

bool RootViewTest::hasPress(const AccessibilityElement& element) {
    return element.actionNames().contains(AccessibilityAction::press);
}

bool RootViewTest::offersReaderPress(const AccessibilityElement& element) {
    QAccessibleInterface* interface = element.interface();
    QAccessibleActionInterface* actions = interface != nullptr ? interface->actionInterface() : nullptr;
    return actions != nullptr && actions->actionNames().contains(QAccessibleActionInterface::pressAction());
}

void RootViewTest::press(std::string_view identifier) {
    EXPECT_EQ(element(identifier).performAction(AccessibilityAction::press), AccessibilityResult::success)
        << identifier;
    settle();
}

bool RootViewTest::pressEscape() {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QObject* target = QApplication::focusWidget() != nullptr ? static_cast<QObject*>(QApplication::focusWidget())
                                                             : static_cast<QObject*>(m_window->windowHandle());
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    settle();
    return press.isAccepted();
}

namespace {

void sendPointer(QWindow* window, QEvent::Type type, QPointF point, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, point, QPointF(window->mapToGlobal(point.toPoint())), button, buttons,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(window, &event);
}

} // namespace

void RootViewTest::movePointerTo(QPointF point) {
    const QPointF inWindow = point + QPointF(m_root->mapTo(m_window.get(), QPoint(0, 0)));
    sendPointer(m_window->windowHandle(), QEvent::MouseMove, inWindow, Qt::NoButton, Qt::NoButton);
    settle();
}

void RootViewTest::pressPointerAt(QPointF point) {
    const QPointF inWindow = point + QPointF(m_root->mapTo(m_window.get(), QPoint(0, 0)));
    sendPointer(m_window->windowHandle(), QEvent::MouseMove, inWindow, Qt::NoButton, Qt::NoButton);
    sendPointer(m_window->windowHandle(), QEvent::MouseButtonPress, inWindow, Qt::LeftButton, Qt::LeftButton);
    settle();
}

void RootViewTest::releasePointerAt(QPointF point) {
    const QPointF inWindow = point + QPointF(m_root->mapTo(m_window.get(), QPoint(0, 0)));
    sendPointer(m_window->windowHandle(), QEvent::MouseButtonRelease, inWindow, Qt::LeftButton, Qt::NoButton);
    settle();
}

void RootViewTest::pointerLeavesWindow() {
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(m_window->windowHandle(), &leave);
    settle();
}

void RootViewTest::clickOn(QWidget* target, QPointF local) {
    const QPointF global = target->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
    settle();
}

void RootViewTest::clickAt(QPointF point) {
    const QPointF inWindow = point + QPointF(m_root->mapTo(m_window.get(), QPoint(0, 0)));
    sendPointer(m_window->windowHandle(), QEvent::MouseMove, inWindow, Qt::NoButton, Qt::NoButton);
    sendPointer(m_window->windowHandle(), QEvent::MouseButtonPress, inWindow, Qt::LeftButton, Qt::LeftButton);
    sendPointer(m_window->windowHandle(), QEvent::MouseButtonRelease, inWindow, Qt::LeftButton, Qt::NoButton);
    settle();
}
