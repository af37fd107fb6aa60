#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Accessibility/AccessibilityElement.h"
#include "Platform/Task.h"

#include <chrono>
#include <string>

class ColorWell;
class QWidget;

// Input the acceptance run gives its own interface where a press will not do: typing into a text field, choosing a
// colour, Escape, and pointer clicks. Everything stays inside this process: keys and clicks go to our own windows
// as Qt events, never to the system. Main thread only.
namespace AcceptanceProcessReporter {

inline constexpr double textFieldReadBackTimeout = 8;
inline constexpr std::chrono::milliseconds paddingClickLeadTime{300};
inline constexpr std::chrono::milliseconds paddingClickSettleTime{150};
// A padding click lands this far inside the element's left edge, at half its height.
inline constexpr double paddingClickInset = 6;
// An element click lands half the element's size in, at most this far, on each axis.
inline constexpr double elementClickMaximumInset = 16;

// Focuses the field, replaces its whole value, waits for the value to read back, confirms it (Return) when asked,
// and takes the focus away again. queryFailed when the value cannot be written; interactionTimedOut when it does
// not read back in time (the field stays focused with what it took).
Task<void> setTextFieldValue(AccessibilityElement field, std::string text, bool commit,
                             AcceptanceTiming timing = AcceptanceTiming::real());
// The same on the text field that now shows `currentValue` (textFieldNotFound when none does); returns the field.
Task<AccessibilityElement> setTextFieldValueWithCurrentValue(std::string currentValue, std::string text, bool commit,
                                                             AcceptanceTiming timing = AcceptanceTiming::real());

// Presses the palette swatch "Choose activity color, <name>, <context>" for a palette colour, else "Open system
// color panel, <context>" and then sets the colour panel at once. The colour is checked first: invalidColor presses
// nothing. controlNotFound for a missing control, queryFailed for a refused press.
void chooseColor(const std::string& colorHex, const std::string& contextName);
// "#RRGGBB": hands the colour to the active colour well, else to the colour panel (whose followers take it as a
// choice), and closes the panel. invalidColor when the digits do not parse.
void setSystemColorPanel(const std::string& normalizedHex);
// The colour well the panel is choosing for, in any window; null when there is none.
ColorWell* activeColorWell();
// Pre-order from `view` down.
ColorWell* activeColorWell(QWidget* view);

// Sends an Escape key press, synchronously, to the active window, else to the main window;
// keyboardEventUnavailable when there is neither.
void pressEscape();
// Clicks, synchronously, half the element's size in (at most 16 points) from its top-left corner, in the smallest
// visible window of ours under that point. controlNotFound for an identifier nobody carries;
// applicationRegionFrameUnavailable(identifier) or queryFailed when its frame cannot be read; pointerEventUnavailable
// when no window of ours lies under the point.
void clickElement(const std::string& identifier);
// After a pause, clicks 6 points inside the element's left edge at half its height, queued to the smallest visible
// window of ours under that point, then lets it settle. As clickElement, but windowUnavailable when no window lies
// under the point.
Task<void> clickControlPadding(std::string identifier, AcceptanceTiming timing = AcceptanceTiming::real());

} // namespace AcceptanceProcessReporter
