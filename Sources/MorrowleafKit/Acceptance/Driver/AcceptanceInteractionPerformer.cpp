#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"

#include "Acceptance/Driver/InteractionSteps.h"

#include <variant>

namespace AcceptanceProcessReporter {

Task<void> perform(ApplicationAcceptanceInteraction interaction, ApplicationRuntime& runtime) {
    Task<void> step = std::visit([&runtime](const auto& value) { return InteractionSteps::perform(value, runtime); },
                                 interaction.value);
    co_await step;
    co_await yieldToEventLoop();
}

} // namespace AcceptanceProcessReporter
