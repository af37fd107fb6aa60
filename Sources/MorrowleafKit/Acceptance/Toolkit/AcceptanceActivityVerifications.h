#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Platform/Task.h"

class ApplicationRuntime;

// Checks of the activities page while an activity is being edited and its validation toast is up (the script has
// opened the edit and provoked the failure). Each throws its first failure; controlNotReady("activity-validation-
// toast") before any input when the toast is not up. Main thread only; they suspend only in their pauses and waits.
namespace AcceptanceProcessReporter {

// The list still scrolls under a scroll wheel during the edit, by more than 20 points, while the toast stays within
// 1 point of its place; the list is then scrolled back. interactionFailed("scroll while activity edit is active",
// "timed out") when it does not scroll; applicationRegionFrameUnavailable("activity-validation-toast") when the toast
// moved or cannot be placed; queryFailed for a failed read of its place; pointerEventUnavailable when nothing under
// the list takes the wheel.
Task<void> verifyActivityEditScrolling(AcceptanceTiming timing = AcceptanceTiming::real());

// The toast goes by itself while the edit and its message stay; confirming the same name again shows it anew, under
// a new identity that the old toast's timer does not dismiss; and that one goes by itself too. interactionFailed with
// the stage and what went wrong; contentNotReady when the message does not show; textFieldNotFound or queryFailed
// when the name field cannot be confirmed.
Task<void> verifyActivityToastExpiryAndRetrigger(ApplicationRuntime& runtime,
                                                 AcceptanceTiming timing = AcceptanceTiming::real());

} // namespace AcceptanceProcessReporter
