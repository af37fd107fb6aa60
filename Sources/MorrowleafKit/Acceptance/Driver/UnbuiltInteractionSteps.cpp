#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/ControlActivation.h"
#include "Acceptance/Driver/InteractionSteps.h"

// The steps no unit carries out yet. Each fails naming itself; a unit that carries a step out takes its overload
// from here.

namespace {

[[noreturn]] void notBuilt(const ApplicationAcceptanceInteraction& step) {
    throw AcceptanceAccessibilityError::interactionFailed(step.debugDescription(), "not built");
}

} // namespace

namespace ControlActivation {

Task<void> awaitStatisticsControl(Row, std::string label, Snapshot, ApplicationRuntime&) {
    notBuilt(ApplicationAcceptanceInteraction::ActivateControl{std::move(label)});
    co_return;
}

Task<void> awaitSharingControl(Row, std::string label, Snapshot, ApplicationRuntime&) {
    notBuilt(ApplicationAcceptanceInteraction::ActivateControl{std::move(label)});
    co_return;
}

} // namespace ControlActivation

namespace InteractionSteps {

Task<void> perform(Interaction::ActivateCalendarDate step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::SelectCalendarMonth step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::SelectStatisticsMonth step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::CreateActivityPreset step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::RenameActivityPreset step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::RecolorActivityPreset step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::StageActivityPresetEdit step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::SetCompletionLevel step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ClearActivityRecord step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ResizeWindow step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyStatisticsPageScrolling step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyStatisticsPickerPaddedTargets step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyActivityEditScrolling step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyActivityToastExpiryAndRetrigger step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyActivityColorWellCount step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyKeyboardFocus step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyFocusedControl step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyDisabledControls step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyNoHelp step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

} // namespace InteractionSteps
