/*
 * Runs one script step to its end while the event loop turns, for at most 30 seconds, and lets its
 * error through as an exception or returns it as text.
 */
#include "AcceptanceRun/Support/DriverStepTest.h"

#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"
#include "Support/EventLoop.h"

void DriverStepTest::perform(ApplicationAcceptanceInteraction interaction) {
    const Task<void> step = AcceptanceProcessReporter::perform(std::move(interaction), runtime());
    awaitTask(step, std::chrono::seconds(30));
}

std::string DriverStepTest::failure(ApplicationAcceptanceInteraction interaction) {
    try {
        perform(std::move(interaction));
    } catch (const std::exception& error) {
        return error.what();
    }
    return "done";
}
