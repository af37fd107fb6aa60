#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Core/HistoryClearingScope.h"
#include "Platform/Task.h"

class ApplicationRuntime;

// Page steps several interactions share. (The statistics picker's, which acts through the runtime and needs no
// window, is activateStatisticsPickerControl in Acceptance/StatisticsPickerControl.h.) Main thread only.
namespace AcceptanceProcessReporter {

// Presses the settings page's choice for the scope and waits until the confirmation is fully up: the runtime shows
// it for that scope, its cancel and confirm buttons are in the tree, and its title and confirm texts are shown. It is
// left open for the caller. controlNotFound or queryFailed from the press; interactionTimedOut when the confirmation
// or its buttons do not come; contentNotReady when its texts do not show.
Task<void> showHistoryClearingConfirmation(ApplicationRuntime& runtime, HistoryClearingScope scope,
                                           AcceptanceTiming timing = AcceptanceTiming::real());

} // namespace AcceptanceProcessReporter
