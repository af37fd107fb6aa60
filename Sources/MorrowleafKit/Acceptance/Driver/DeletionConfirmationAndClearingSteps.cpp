#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Run/AcceptanceQueries.h"
#include "Acceptance/Run/AcceptanceTiming.h"
#include "Runtime/ApplicationRuntime.h"

#include <algorithm>

// Confirming an activity's deletion through its dialog.

namespace {

using namespace AcceptanceProcessReporter;

constexpr std::string_view deleteActivity = "Delete activity";
constexpr std::chrono::seconds deletionDeadline{5};
constexpr std::chrono::milliseconds deletionPause{50};

bool isDeletionPending(const ApplicationRuntime& runtime, const Uuid& target) {
    if (runtime.activityPresetDeletionConfirmation()) {
        return true;
    }
    const std::vector<VisibleActivityPreset>& presets = runtime.activityPresets();
    return std::any_of(presets.begin(), presets.end(),
                       [&target](const VisibleActivityPreset& preset) { return preset.id == target; });
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::ConfirmActivityPresetDeletion, ApplicationRuntime& runtime) {
    const auto& confirmation = runtime.activityPresetDeletionConfirmation();
    if (!confirmation) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    const Uuid target = confirmation->activitySeriesID;
    const AcceptanceTiming& timing = AcceptanceTiming::real();
    const auto deadline = timing.now() + deletionDeadline;
    // Pressed again until the dialog is gone with the activity; a press that finds nothing or is refused counts
    // for nothing.
    do {
        try {
            pressControlWithExactLabel(std::string(deleteActivity));
        } catch (const ApplicationAcceptanceError&) {
        } catch (const AcceptanceAccessibilityError&) {
        }
        Task<void> pausing = timing.sleep(deletionPause);
        co_await pausing;
    } while (isDeletionPending(runtime, target) && timing.now() < deadline);
    if (isDeletionPending(runtime, target)) {
        throw AcceptanceAccessibilityError::interactionTimedOut();
    }
}

} // namespace InteractionSteps
