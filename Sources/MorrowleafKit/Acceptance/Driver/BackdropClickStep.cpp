#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceInput.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

// A click beside a layer: the date inspector, settings and the clearing confirmation close, the image preview
// stays. Any other element is clicked with the pointer and nothing is checked.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;
namespace Identifiers = AccessibilityIdentifiers;

constexpr std::chrono::milliseconds previewSettleTime{200};
constexpr std::chrono::milliseconds otherSettleTime{250};

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::ClickBackdrop step, ApplicationRuntime& runtime) {
    const std::string identifier = step.identifier;
    const bool dateWasSelected = runtime.selectedCalendarDate().has_value();
    const bool sharePreview = identifier == Identifiers::sharePreviewBackdrop;
    const bool dateInspector = identifier == Identifiers::dateInspectorBackdrop;
    const bool settings = identifier == Identifiers::settingsBackdrop;
    const bool settingsConfirmation = identifier == Identifiers::settingsConfirmationBackdrop;

    if (sharePreview) {
        Task<void> clicking = clickControlPadding(identifier);
        co_await clicking;
    } else if (dateInspector || settings || settingsConfirmation) {
        pressControlWithIdentifier(identifier);
    } else {
        clickElement(identifier);
    }

    if (dateInspector && dateWasSelected) {
        Task<void> closing = waitForCondition([&runtime] { return !runtime.selectedCalendarDate(); });
        co_await closing;
    } else if (sharePreview) {
        Task<void> settling = pauseFor(previewSettleTime);
        co_await settling;
        if (!runtime.isShareImagePreviewPresented()) {
            throw AcceptanceAccessibilityError::shareImagePreviewMismatch();
        }
    } else if (settings) {
        Task<void> closing = waitForCondition([&runtime] { return !runtime.isSettingsPresented(); });
        co_await closing;
    } else if (settingsConfirmation) {
        Task<void> closing = waitForCondition([&runtime] { return !runtime.isHistoryClearingConfirmationPresented(); });
        co_await closing;
    } else {
        Task<void> settling = pauseFor(otherSettleTime);
        co_await settling;
    }
}

} // namespace InteractionSteps
