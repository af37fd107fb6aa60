#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Run/AcceptanceQueries.h"
#include "Acceptance/Run/AcceptanceWaits.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"

#include <algorithm>

// Moving an activity within the list, and asking to delete one.

namespace {

using namespace AcceptanceProcessReporter;

constexpr std::string_view deleteActivityPrefix = "Delete activity, ";
constexpr std::string_view deleteActivity = "Delete activity";
constexpr std::string_view cancel = "Cancel";

// The first activity in list order whose name is the text, case-sensitive and untrimmed, canonical forms equal.
std::optional<VisibleActivityPreset> activityNamed(const ApplicationRuntime& runtime, const std::string& name) {
    const std::vector<VisibleActivityPreset>& presets = runtime.activityPresets();
    const auto found = std::find_if(presets.begin(), presets.end(), [&name](const VisibleActivityPreset& preset) {
        return Text::canonicallyEqual(preset.name, name);
    });
    return found != presets.end() ? std::optional(*found) : std::nullopt;
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::MoveActivityPreset step, ApplicationRuntime& runtime) {
    const std::optional<VisibleActivityPreset> activity = activityNamed(runtime, step.name);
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
    const std::optional<VisibleActivityPreset> activity = activityNamed(runtime, name);
    if (!activity) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    pressControlWithLabel(std::string(deleteActivityPrefix) + name);

    const Uuid id = activity->id;
    Task<void> asked = waitUntil(interactionTimeout, std::nullopt, [&runtime, id] {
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
