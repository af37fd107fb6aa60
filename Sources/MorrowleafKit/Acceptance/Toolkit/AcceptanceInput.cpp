/*
 * Puts text, colours, key presses and clicks into the running interface. Text is written through
 * the accessibility tree and polled until it reads back, while a colour goes to a palette swatch,
 * the active colour well or the colour dialog. Clicks read an element's frame, work out a point in
 * it, look for the window there and deliver Qt mouse events to that window's handle. No state is
 * kept between calls: elements and windows are looked up afresh, so the target has to be on screen
 * already. Failures are reported by throwing.
 */
#include "Acceptance/Toolkit/AcceptanceInput.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Acceptance/Toolkit/AcceptanceWindows.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/ActivityPreset.h"
#include "Platform/Text.h"
#include "Views/Widgets/ColorWell.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>

namespace {

using namespace AcceptanceProcessReporter;

// The smallest visible window of ours whose frame holds the point; of equal ones, the earlier.
QWidget* windowAt(QPointF point) {
    QWidget* chosen = nullptr;
    double chosenArea = 0;
    for (QWidget* window : AcceptanceWindows::applicationWindows()) {
        // For a top-level window this rectangle is in global coordinates and includes the title
        // bar and borders, so it can be tested directly against a global point.
        const QRectF frame(window->frameGeometry());
        if (!window->isVisible() || !frame.contains(point)) {
            continue;
        }
        const double area = frame.width() * frame.height();
        // Area stands in for stacking order, which is not consulted. Over the same point a 300 by
        // 200 dialog (60000) beats a 1000 by 700 main window (700000), whichever is listed first.
        if (chosen == nullptr || area < chosenArea) {
            chosen = window;
            chosenArea = area;
        }
    }
    return chosen;
}

// The element's frame, read as a click reads it.
QRectF clickedFrame(const std::string& identifier) {
    const AccessibilityElement element = controlWithIdentifier(identifier);
    // Built before the reads because both take it: it carries the identifier, so a missing
    // position or size is reported with the element's name.
    const auto unavailable = AcceptanceAccessibilityError::applicationRegionFrameUnavailable(identifier);
    const QPointF position = renderedPosition(element, unavailable);
    const QSizeF size = renderedSize(element, unavailable);
    return QRectF(position, size);
}

// A left-button press or release at the global point, addressed to the window.
QMouseEvent* mouseEvent(QEvent::Type type, QWindow* window, QPointF global) {
    // Mapping the global origin gives the window's offset, and adding it to the point keeps the
    // fractions that an integer mapping would lose. With the window's content at (100, 50), the
    // origin maps to (-100, -50), so global (116.5, 58) becomes local (16.5, 8).
    const QPointF local = global + QPointF(window->mapFromGlobal(QPoint(0, 0)));
    // Qt expects the buttons held after the event: the left one during a press, none once it is
    // released.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    // The caller receives ownership. clickElement keeps the event in a unique_ptr because
    // sendEvent does not take it over; clickControlPadding passes it to postEvent, which deletes
    // it after delivery.
    return new QMouseEvent(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
}

// Runs after the colour has been handed over, in both branches of setSystemColorPanel. It covers
// all application windows, so more than one open dialog is hidden.
void hideColorPanels() {
    for (QWidget* window : AcceptanceWindows::applicationWindows()) {
        if (auto* panel = qobject_cast<QColorDialog*>(window); panel != nullptr && panel->isVisible()) {
            panel->hide();
        }
    }
}

} // namespace

namespace AcceptanceProcessReporter {

// The parameters are taken by value because the coroutine suspends several times: its frame has to
// own them, or a caller's temporary could be gone when it resumes.
Task<void> setTextFieldValue(AccessibilityElement field, std::string text, bool commit, AcceptanceTiming timing) {
    field.setAttribute(AccessibilityAttribute::focused, 1.0);
    // One turn of the event loop lets the interface react to the focus change before the value is
    // written.
    co_await yieldToEventLoop();
    const AccessibilityResultCode written =
        field.setAttribute(AccessibilityAttribute::value, QString::fromStdString(text));
    if (written != AccessibilityResult::success) {
        throw AcceptanceAccessibilityError::queryFailed(written);
    }

    // Both sides are composed before comparing, so an "e" followed by a combining accent matches a
    // field that returns the single accented letter.
    const std::string expected = Text::canonicallyComposed(text);
    const auto deadline = timing.deadline(textFieldReadBackTimeout);
    while (true) {
        Task<void> pausing = timing.sleep(pollInterval);
        co_await pausing;
        const AccessibilityRead read = field.attribute(AccessibilityAttribute::value);
        const QString* value = read.succeeded() ? read.as<QString>() : nullptr;
        if (value != nullptr && Text::canonicallyComposed(value->toStdString()) == expected) {
            break;
        }
        // The deadline is tested only after a read that did not match. At least one read therefore
        // takes place, and a value that arrives during the last pause still counts.
        if (timing.now() >= deadline) {
            throw AcceptanceAccessibilityError::interactionTimedOut();
        }
    }

    if (commit) {
        // Confirming waits for the read-back so that Return acts on the new text, and it comes
        // before the focus is taken away.
        field.performAction(AccessibilityAction::confirm);
    }
    field.setAttribute(AccessibilityAttribute::focused, 0.0);
    co_await yieldToEventLoop();
}

Task<AccessibilityElement> setTextFieldValueWithCurrentValue(std::string currentValue, std::string text, bool commit,
                                                             AcceptanceTiming timing) {
    // The field is looked up once, by its old text, since after the write it no longer shows that
    // text. Returning the element lets the caller go on addressing the same field.
    const AccessibilityElement field = textField(currentValue);
    Task<void> setting = setTextFieldValue(field, std::move(text), commit, std::move(timing));
    co_await setting;
    co_return field;
}

void chooseColor(const std::string& colorHex, const std::string& contextName) {
    // The palette is searched by plain string equality, so the input must first be brought into
    // the normal form.
    const std::string normalized = ActivityPresetValue::normalizedColorHex(colorHex);
    const auto& palette = ActivityPresetPalette::colors;
    const auto swatch = std::find_if(palette.begin(), palette.end(),
                                     [&normalized](const auto& color) { return color.hex == normalized; });
    const std::string label = swatch != palette.end()
                                  ? std::string(AccessibilityLabels::chooseActivityColorPrefix) +
                                        std::string(swatch->name) + ", " + contextName
                                  : std::string(AccessibilityLabels::openSystemColorPanelPrefix) + contextName;
    Visited visited;
    const auto control = findControl(label, AccessibilityElement::application(), visited);
    if (!control) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    const AccessibilityResultCode code = control->performAction(AccessibilityAction::press);
    if (code != AccessibilityResult::success) {
        throw AcceptanceAccessibilityError::queryFailed(code);
    }
    // Only a colour outside the palette needs this second step; for a swatch the press itself was
    // the choice.
    if (swatch == palette.end()) {
        setSystemColorPanel(normalized);
    }
}

void setSystemColorPanel(const std::string& normalizedHex) {
    // Drops the leading "#". The empty case is handled separately because substr(1) on an empty
    // view throws std::out_of_range instead of leading to invalidColor.
    const std::string_view digits =
        normalizedHex.empty() ? std::string_view() : std::string_view(normalizedHex).substr(1);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    // from_chars stops at the first character that is not a hex digit and still reports success,
    // so the end position is checked too: "12G456" parses as 0x12 and stops at "G", which is
    // rejected. The error code covers input without a leading digit and numbers beyond 64 bits.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw ActivityPresetManagementError::invalidColor();
    }
    // Red is the highest of the three bytes: 0x3366CC gives 0x33 = 51, 0x66 = 102 and 0xCC = 204.
    const QColor color = QColor::fromRgb(static_cast<int>((number >> 16) & 0xFF),
                                         static_cast<int>((number >> 8) & 0xFF), static_cast<int>(number & 0xFF));

    // An active well takes precedence, and the early return keeps the dialog from being given the
    // colour as well.
    if (ColorWell* well = activeColorWell()) {
        well->chooseWellColor(color);
        hideColorPanels();
        return;
    }
    // No well is waiting: the panel's own followers take its new colour as the choice.
    for (QWidget* window : AcceptanceWindows::applicationWindows()) {
        if (auto* panel = qobject_cast<QColorDialog*>(window)) {
            panel->setCurrentColor(color);
            break;
        }
    }
    hideColorPanels();
}

ColorWell* activeColorWell() {
    for (QWidget* window : AcceptanceWindows::applicationWindows()) {
        if (ColorWell* well = activeColorWell(window)) {
            return well;
        }
    }
    return nullptr;
}

ColorWell* activeColorWell(QWidget* view) {
    if (auto* well = dynamic_cast<ColorWell*>(view); well != nullptr && well->isColorWellActive()) {
        return well;
    }
    for (QObject* child : view->children()) {
        // A dialog parented to this widget is also among its children. Stopping at windows keeps
        // the search within the window it started from.
        if (auto* widget = qobject_cast<QWidget*>(child); widget != nullptr && !widget->isWindow()) {
            if (ColorWell* well = activeColorWell(widget)) {
                return well;
            }
        }
    }
    return nullptr;
}

void pressEscape() {
    QWidget* window = QApplication::activeWindow();
    if (window == nullptr) {
        window = AcceptanceWindows::mainWindow();
        if (window != nullptr) {
            // Activation may take effect later, but the key does not depend on it: the event is
            // sent straight to this window's handle below.
            window->activateWindow();
        }
    }
    // A widget has no window handle until its native window exists, so a window that was never
    // shown is treated like a missing one.
    QWindow* target = window != nullptr ? window->windowHandle() : nullptr;
    if (target == nullptr) {
        throw AcceptanceAccessibilityError::keyboardEventUnavailable();
    }
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
    QCoreApplication::sendEvent(target, &press);
}

void clickElement(const std::string& identifier) {
    const QRectF frame = clickedFrame(identifier);
    // On a 200 by 24 element the insets are min(100, 16) = 16 and min(12, 16) = 12, so a wide row
    // is clicked near its left end and a small control at its centre.
    const QPointF point(frame.x() + std::min(frame.width() * 0.5, elementClickMaximumInset),
                        frame.y() + std::min(frame.height() * 0.5, elementClickMaximumInset));
    QWidget* window = windowAt(point);
    QWindow* target = window != nullptr ? window->windowHandle() : nullptr;
    if (target == nullptr) {
        throw AcceptanceAccessibilityError::pointerEventUnavailable();
    }
    // Clears itself when the window object is destroyed, whereas the raw pointer would dangle. A
    // window that is merely hidden by the press still gets its release.
    const QPointer<QWindow> receiver(target);
    const std::unique_ptr<QMouseEvent> press(mouseEvent(QEvent::MouseButtonPress, target, point));
    QCoreApplication::sendEvent(target, press.get());
    // The press may have closed the window.
    if (!receiver.isNull()) {
        const std::unique_ptr<QMouseEvent> release(mouseEvent(QEvent::MouseButtonRelease, target, point));
        QCoreApplication::sendEvent(target, release.get());
    }
}

Task<void> clickControlPadding(std::string identifier, AcceptanceTiming timing) {
    Task<void> leading = timing.sleep(paddingClickLeadTime);
    co_await leading;
    // Read after the pause, so the point follows the layout as it is now. A frame at (100, 40)
    // with height 30 gives the point (106, 55).
    const QRectF frame = clickedFrame(identifier);
    const QPointF point(frame.x() + paddingClickInset, frame.y() + frame.height() * 0.5);
    QWidget* window = windowAt(point);
    if (window == nullptr) {
        throw AcceptanceAccessibilityError::windowUnavailable();
    }
    QWindow* target = window->windowHandle();
    if (target == nullptr) {
        throw AcceptanceAccessibilityError::pointerEventUnavailable();
    }
    // Posted events wait in the queue until the event loop runs, which the settling pause below
    // allows. Events of equal priority keep their order, so the press arrives before the release,
    // and Qt discards those still pending if the window is destroyed.
    QCoreApplication::postEvent(target, mouseEvent(QEvent::MouseButtonPress, target, point));
    QCoreApplication::postEvent(target, mouseEvent(QEvent::MouseButtonRelease, target, point));
    Task<void> settling = timing.sleep(paddingClickSettleTime);
    co_await settling;
}

} // namespace AcceptanceProcessReporter
