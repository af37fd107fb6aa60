/*
 * Gives the driver's steps their two ways of letting time pass: a condition goes to the toolkit's
 * waitUntil with the interaction timeout, and a pause sleeps on the real timing.
 */
#include "Acceptance/Driver/StandardWait.h"

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"

#include <optional>

namespace InteractionSteps {

Task<void> waitForCondition(std::function<bool()> condition) {
    Task<void> waiting = AcceptanceProcessReporter::waitUntil(AcceptanceProcessReporter::interactionTimeout,
                                                              std::nullopt, std::move(condition));
    co_await waiting;
}

Task<void> pauseFor(std::chrono::milliseconds duration) {
    Task<void> sleeping = AcceptanceTiming::real().sleep(duration);
    co_await sleeping;
}

} // namespace InteractionSteps
