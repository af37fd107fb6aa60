/*
 * Adapts four page verifications of the acceptance toolkit to the perform overloads, so that the
 * driver can run them like its other steps. Each overload starts its verification and awaits it to
 * the end. The steps' own values are not read, hence the unnamed parameters, and the runtime goes
 * along only to the verifications that take it.
 */
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Toolkit/AcceptanceActivityVerifications.h"
#include "Acceptance/Toolkit/AcceptanceStatisticsVerifications.h"

// Steps that only hand over to a verification of the page: nothing before, nothing after.

namespace InteractionSteps {

Task<void> perform(Interaction::VerifyStatisticsPageScrolling, ApplicationRuntime&) {
    Task<void> verified = AcceptanceProcessReporter::verifyStatisticsPageScrolling();
    co_await verified;
}

Task<void> perform(Interaction::VerifyStatisticsPickerPaddedTargets, ApplicationRuntime& runtime) {
    Task<void> verified = AcceptanceProcessReporter::verifyStatisticsPickerPaddedTargets(runtime);
    co_await verified;
}

Task<void> perform(Interaction::VerifyActivityEditScrolling, ApplicationRuntime&) {
    Task<void> verified = AcceptanceProcessReporter::verifyActivityEditScrolling();
    co_await verified;
}

Task<void> perform(Interaction::VerifyActivityToastExpiryAndRetrigger, ApplicationRuntime& runtime) {
    Task<void> verified = AcceptanceProcessReporter::verifyActivityToastExpiryAndRetrigger(runtime);
    co_await verified;
}

} // namespace InteractionSteps
