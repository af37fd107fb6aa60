/*
 * Presses Escape once and checks what it did to the layer that was on top. That layer is read from
 * the runtime before the key goes out, since afterwards the state already shows the result, and
 * the reading picks the condition to wait for. A layer that has to close is awaited with the
 * standard wait, while the image preview is tested once, straight after the press. A fixed pause
 * ends the step unless something threw before it.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceInput.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Runtime/ApplicationRuntime.h"

// Escape closes the top layer, except the image preview, which stays.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds closingPause{200};

// The top layer before the key; the clearing confirmation lies over settings, so it comes first of the two.
enum class TopLayer { deletionConfirmation, clearingConfirmation, settings, sharePreview, dateInspector, picker, none };

TopLayer topLayer(const ApplicationRuntime& runtime) {
    const bool deletionConfirmation = runtime.activityPresetDeletionConfirmation().has_value();
    const bool settings = runtime.isSettingsPresented();
    const bool clearingConfirmation = runtime.isHistoryClearingConfirmationPresented();
    const bool sharePreview = runtime.isShareImagePreviewPresented();
    const bool dateInspector = runtime.selectedCalendarDate().has_value();
    const bool picker = runtime.isStatisticsPickerPresented();
    // Several of these flags can hold at once, so the order of the tests decides: a deletion
    // confirmation with the picker open behind it gives deletionConfirmation.
    if (deletionConfirmation) {
        return TopLayer::deletionConfirmation;
    }
    if (clearingConfirmation) {
        return TopLayer::clearingConfirmation;
    }
    if (settings) {
        return TopLayer::settings;
    }
    if (sharePreview) {
        return TopLayer::sharePreview;
    }
    if (dateInspector) {
        return TopLayer::dateInspector;
    }
    return picker ? TopLayer::picker : TopLayer::none;
}

// What shows that the layer went; none for the preview, which must stay, and when nothing was open.
std::function<bool()> closedCondition(TopLayer layer, ApplicationRuntime& runtime) {
    switch (layer) {
    case TopLayer::deletionConfirmation:
        return [&runtime] { return !runtime.activityPresetDeletionConfirmation(); };
    case TopLayer::clearingConfirmation:
        // Escape may take the confirmation only. If settings went with it, this would stay false
        // until the wait times out.
        return
            [&runtime] { return !runtime.isHistoryClearingConfirmationPresented() && runtime.isSettingsPresented(); };
    case TopLayer::settings:
        return [&runtime] { return !runtime.isSettingsPresented(); };
    case TopLayer::dateInspector:
        return [&runtime] { return !runtime.selectedCalendarDate(); };
    case TopLayer::picker:
        return [&runtime] { return !runtime.isStatisticsPickerPresented(); };
    case TopLayer::sharePreview:
    case TopLayer::none:
        break;
    }
    // An empty function tests as false, which lets perform skip the wait for these two layers.
    return nullptr;
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::PressEscape, ApplicationRuntime& runtime) {
    const TopLayer layer = topLayer(runtime);
    pressEscape();
    // Tested at once instead of awaited: a wait ends at the first test that holds, so it could not
    // show that the preview stayed.
    if (layer == TopLayer::sharePreview && !runtime.isShareImagePreviewPresented()) {
        throw AcceptanceAccessibilityError::shareImagePreviewMismatch();
    }
    if (std::function<bool()> closed = closedCondition(layer, runtime)) {
        Task<void> closing = waitForCondition(std::move(closed));
        co_await closing;
    }
    Task<void> settling = pauseFor(closingPause);
    co_await settling;
}

} // namespace InteractionSteps
