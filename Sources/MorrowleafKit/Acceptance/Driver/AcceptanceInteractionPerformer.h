#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Platform/Task.h"

class ApplicationRuntime;

namespace AcceptanceProcessReporter {

// Carries out one step of a script against the running interface, as a person would, and waits for its effect;
// then gives the main thread up once, so that what the step set going runs before the next step. Its errors leave
// unchanged, and nothing already done is undone. Keeps nothing between steps. Main thread only.
Task<void> perform(ApplicationAcceptanceInteraction interaction, ApplicationRuntime& runtime);

} // namespace AcceptanceProcessReporter
