#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Platform/Task.h"

class ApplicationRuntime;

// The steps of each kind of interaction, one overload per case, each carried out and awaited as its case says.
// Each group of steps lives in a unit of its own beside this header.
namespace InteractionSteps {

using Interaction = ApplicationAcceptanceInteraction;

// ControlActivation.cpp.
Task<void> perform(Interaction::ActivateControl step, ApplicationRuntime& runtime);

// Calendar dates and months.
Task<void> perform(Interaction::ActivateCalendarDate step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::SelectCalendarMonth step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::SelectStatisticsMonth step, ApplicationRuntime& runtime);

// Activity creation and editing.
Task<void> perform(Interaction::CreateActivityPreset step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::RenameActivityPreset step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::RecolorActivityPreset step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::StageActivityPresetEdit step, ApplicationRuntime& runtime);

// Moving and deleting activities, clearing history.
Task<void> perform(Interaction::MoveActivityPreset step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::RequestActivityPresetDeletion step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::ConfirmActivityPresetDeletion step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyHistoryClearingConfirmation step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::ClearHistoryThroughSettings step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::ClearAllDataThroughSettings step, ApplicationRuntime& runtime);

// Daily records and the window's size.
Task<void> perform(Interaction::SetCompletionLevel step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::ClearActivityRecord step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::ResizeWindow step, ApplicationRuntime& runtime);

// Transitions.
Task<void> perform(Interaction::VerifyDateInspectorTransition step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyStatisticsTransition step, ApplicationRuntime& runtime);

// Hand-overs to the page verifications.
Task<void> perform(Interaction::VerifyStatisticsPageScrolling step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyStatisticsPickerPaddedTargets step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyActivityEditScrolling step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyActivityToastExpiryAndRetrigger step, ApplicationRuntime& runtime);

// Focus, disabled controls, help and colour wells.
Task<void> perform(Interaction::VerifyActivityColorWellCount step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyKeyboardFocus step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyFocusedControl step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyDisabledControls step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::VerifyNoHelp step, ApplicationRuntime& runtime);

// Backdrops, Escape, the main window's return.
Task<void> perform(Interaction::ClickBackdrop step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::PressEscape step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::RestoreMainWindowFromDock step, ApplicationRuntime& runtime);

// Saving the month image.
Task<void> perform(Interaction::SaveSharePNG step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::CancelSharePNG step, ApplicationRuntime& runtime);
Task<void> perform(Interaction::FailSharePNG step, ApplicationRuntime& runtime);

} // namespace InteractionSteps
