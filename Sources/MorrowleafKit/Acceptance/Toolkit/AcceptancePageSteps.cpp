/*
 * Brings the history-clearing confirmation up by pressing its control, then waits in turn for the
 * runtime's state, the buttons in the accessibility tree and the visible texts. Each wait begins
 * only after the one before it has succeeded.
 */
#include "Acceptance/Toolkit/AcceptancePageSteps.h"

#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

namespace AcceptanceProcessReporter {

Task<void> showHistoryClearingConfirmation(ApplicationRuntime& runtime, HistoryClearingScope scope,
                                           AcceptanceTiming timing) {
    namespace Identifier = AccessibilityIdentifiers;
    const bool history = scope == HistoryClearingScope::history;
    pressControlWithIdentifier(
        std::string(history ? Identifier::historyClearingHistoryOnly : Identifier::historyClearingAllData));
    // The scope is compared as well, so a confirmation open for the other scope does not end the
    // wait. The runtime is captured by reference and must outlive this coroutine.
    Task<void> asked = waitUntil(
        interactionTimeout, std::nullopt,
        [&runtime, scope] {
            return runtime.isHistoryClearingConfirmationPresented() && runtime.historyClearingScope() == scope;
        },
        timing);
    co_await asked;
    const std::vector<std::string> buttons{std::string(Identifier::historyClearingCancel),
                                           std::string(Identifier::historyClearingConfirm)};
    // The lookup leaves out identifiers that were not found, so the sizes agree only when both
    // buttons are present.
    Task<void> shown = waitUntil(
        interactionTimeout, std::nullopt,
        [buttons] { return elementsByAccessibilityIdentifier(buttons).size() == buttons.size(); }, timing);
    co_await shown;
    std::vector<std::string> texts{std::string(confirmationTitle(scope)),
                                   history ? "Clear records" : "Clear everything"};
    Task<std::vector<std::string>> read =
        waitForAccessibilityTexts(std::move(texts), accessibilityTextsTimeout, timing);
    co_await read;
}

} // namespace AcceptanceProcessReporter
