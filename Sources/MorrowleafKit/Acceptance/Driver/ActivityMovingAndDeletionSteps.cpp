#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/ActivityPresetLookup.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"

#include <algorithm>

// Moving an activity within the list, and asking to delete one.

namespace {

using namespace AcceptanceProcessReporter;
using InteractionSteps::waitForCondition;

constexpr std::string_view deleteActivityPrefix = "Delete activity, ";
constexpr std::string_view deleteActivity = "Delete activity";
constexpr std::string_view cancel = "Cancel";

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::MoveActivityPreset step, ApplicationRuntime& runtime) {
    const std::optional<VisibleActivityPreset> activity = activityPresetNamed(runtime, step.name);
    const auto count = static_cast<std::int64_t>(runtime.activityPresets().size());
    if (!activity || step.toIndex < 0 || step.toIndex >= count) {
        throw AcceptanceAccessibilityError::textFieldNotFound(step.name);
    }
    // Stored before it returns; a refusal has set the validation message too.
    runtime.moveActivityPreset(activity->id, step.toIndex);
    co_return;
}

Task<void> perform(Interaction::RequestActivityPresetDeletion step, ApplicationRuntime& runtime) {
    const std::string name = step.activityName;
    const std::optional<VisibleActivityPreset> activity = activityPresetNamed(runtime, name);
    if (!activity) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    pressControlWithLabel(std::string(deleteActivityPrefix) + name);

    const Uuid id = activity->id;
    Task<void> asked = waitForCondition([&runtime, id] {
        const auto& confirmation = runtime.activityPresetDeletionConfirmation();
        return confirmation && confirmation->activitySeriesID == id;
    });
    co_await asked;
    // The question names the activity as the step was given it, with the fixed message.
    const std::string question = "Delete \"" + name + "\"? " + ApplicationRuntime::activityDeletionMessage;
    Task<std::vector<std::string>> shown = waitForAccessibilityTexts(
        {question, std::string(deleteActivity), std::string(cancel)}, accessibilityTextsTimeout);
    co_await shown;
}

} // namespace InteractionSteps
