#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/InteractionSteps.h"

// The steps no unit carries out yet. Each fails naming itself; a unit that carries a step out takes its overload
// from here.

namespace {

[[noreturn]] void notBuilt(const ApplicationAcceptanceInteraction& step) {
    throw AcceptanceAccessibilityError::interactionFailed(step.debugDescription(), "not built");
}

} // namespace

namespace InteractionSteps {

Task<void> perform(Interaction::MoveActivityPreset step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::RequestActivityPresetDeletion step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ConfirmActivityPresetDeletion step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyHistoryClearingConfirmation step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ClearHistoryThroughSettings step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ClearAllDataThroughSettings step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyDateInspectorTransition step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::VerifyStatisticsTransition step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::ClickBackdrop step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::PressEscape step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::RestoreMainWindowFromDock step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::SaveSharePNG step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::CancelSharePNG step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

Task<void> perform(Interaction::FailSharePNG step, ApplicationRuntime&) {
    notBuilt(step);
    co_return;
}

} // namespace InteractionSteps
