#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Accessibility/AccessibilityElement.h"
#include "Platform/Task.h"

#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class ApplicationRuntime;
class QFileDialog;

// Bounded polling: each wait repeats one query or condition until it holds or its deadline passes, then fails with
// its own AcceptanceAccessibilityError. Deadlines are taken once, on the wall clock, at the start; pauses sleep on
// the monotonic clock, so a wait may end one pause and one poll past its timeout. Every poll runs on the main
// thread between the pauses, while the interface goes on updating. The timing and the pause are parameters so that
// tests can drive deadlines; the run uses the constants below.
namespace AcceptanceProcessReporter {

inline constexpr std::chrono::milliseconds pollInterval{50};
inline constexpr std::chrono::milliseconds primaryPagePollInterval{100};
inline constexpr double primaryPageTimeout = 8;
// What the callers pass.
inline constexpr double accessibilityTextsTimeout = 10;
inline constexpr double textFieldTimeout = 5;
inline constexpr double enabledControlTimeout = 5;
inline constexpr double interactionTimeout = 8;
inline constexpr double savePanelTimeout = 8;

// Tests the condition after each pause, the first one too, so a condition that already holds still costs one pause;
// it is tested once more when the deadline has passed. At the deadline: interactionFailed(context, "timed out")
// with a context, interactionTimedOut without.
Task<void> waitUntil(double timeout, std::optional<std::string> context, std::function<bool()> condition,
                     AcceptanceTiming timing = AcceptanceTiming::real(),
                     std::chrono::milliseconds pause = pollInterval);

// Until every required text equals one of the tree's texts (the first poll at once). Returns the texts seen,
// canonically composed, without repeats, in the order of Unicode scalar values. At the deadline contentNotReady with
// the required texts not seen, in their order, and, after the debug text of the last failed poll if any, the texts
// seen that contain a required text or lie within one.
Task<std::vector<std::string>> waitForAccessibilityTexts(std::vector<std::string> required, double timeout,
                                                         AcceptanceTiming timing = AcceptanceTiming::real(),
                                                         std::chrono::milliseconds pause = pollInterval);

// Until a text field shows exactly the value (the first poll at once); textFieldNotFound(value) at the deadline.
Task<AccessibilityElement> waitForTextField(std::string value, double timeout,
                                            AcceptanceTiming timing = AcceptanceTiming::real(),
                                            std::chrono::milliseconds pause = pollInterval);

// Until an element whose label equals or contains the label offers "AXPress" and reads as enabled (the first poll
// at once); controlNotReady(label) at the deadline.
Task<void> waitForEnabledControl(std::string label, double timeout, AcceptanceTiming timing = AcceptanceTiming::real(),
                                 std::chrono::milliseconds pause = pollInterval);

// For a page label ("Activities", "Calendar"): until that page is selected, pressing its control again at every
// poll and ignoring how the press goes; interactionTimedOut after `timeout`. Any other label: one yield.
Task<void> waitForPrimaryPageIfNeeded(std::string label, ApplicationRuntime& runtime,
                                      AcceptanceTiming timing = AcceptanceTiming::real(),
                                      std::chrono::milliseconds pause = primaryPagePollInterval,
                                      double timeout = primaryPageTimeout);

// Until one of the application's windows is a visible save panel (the first poll at once); savePanelNotFound at the
// deadline.
Task<QPointer<QFileDialog>> waitForSavePanel(double timeout, AcceptanceTiming timing = AcceptanceTiming::real(),
                                             std::chrono::milliseconds pause = pollInterval);

} // namespace AcceptanceProcessReporter
