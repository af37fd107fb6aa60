/*
 * Plays telemetry delivery through in memory, from two scripts given at construction. Each request
 * is first written to the effect log; a capture or a flush then draws delivery outcomes, and
 * events that were not accepted wait in a first-in, first-out queue. Deletion draws from its own
 * script. The free functions at the top read the log and queue of an adapter through optional
 * reporting interfaces.
 */
#include "Telemetry/ProductTelemetryAdapter.h"

std::vector<ProductTelemetryAdapterEffect> reportedEffects(const ProductTelemetryAdapter* adapter) {
    // Casts sideways to an interface the adapter may also implement. A null adapter gives a null
    // result, so it needs no check of its own.
    if (const auto* reporting = dynamic_cast<const ProductTelemetryEffectReporting*>(adapter)) {
        return reporting->effects();
    }
    return {};
}

std::vector<ProductTelemetrySemanticEvent> reportedQueuedEvents(const ProductTelemetryAdapter* adapter) {
    if (const auto* reporting = dynamic_cast<const ProductTelemetryQueueReporting*>(adapter)) {
        return reporting->queuedEvents();
    }
    return {};
}

CapturingProductTelemetryAdapter::CapturingProductTelemetryAdapter(
    std::vector<ProductTelemetryDeliveryOutcome> deliveryOutcomes,
    std::vector<ProductTelemetryDeletionOutcome> deletionOutcomes)
    : m_deliveryOutcomes(deliveryOutcomes.begin(), deliveryOutcomes.end()),
      m_deletionOutcomes(deletionOutcomes.begin(), deletionOutcomes.end()) {}

void CapturingProductTelemetryAdapter::initialize(const std::string& telemetryIdentifier) {
    m_effects.push_back(ProductTelemetryAdapterEffect::initialized(telemetryIdentifier));
}

void CapturingProductTelemetryAdapter::capture(const ProductTelemetrySemanticEvent& event) {
    // Logged before the outcome is drawn, so undelivered events appear in the log as well.
    m_effects.push_back(ProductTelemetryAdapterEffect::captured(event));
    // Behind older undelivered events the new one waits its turn, without an attempt of its own.
    if (!m_queuedEvents.empty() || nextDeliveryOutcome() != ProductTelemetryDeliveryOutcome::accepted()) {
        // With the script {offline}, event A uses up that entry and is queued; event B then joins
        // it without drawing an outcome.
        m_queuedEvents.push_back(event);
    }
}

void CapturingProductTelemetryAdapter::performQueueAction(ProductTelemetryQueueAction action) {
    m_effects.push_back(ProductTelemetryAdapterEffect::queueAction(action));
    switch (action) {
    case ProductTelemetryQueueAction::discardAll:
        m_queuedEvents.clear();
        break;
    case ProductTelemetryQueueAction::flush:
        // A failed attempt ends the flush and leaves the head in place, so order is kept.
        while (!m_queuedEvents.empty() && nextDeliveryOutcome() == ProductTelemetryDeliveryOutcome::accepted()) {
            // With A, B, C queued and the script {accepted, offline}, A leaves, the offline entry
            // is used up, and B and C remain. An empty queue draws nothing.
            m_queuedEvents.pop_front();
        }
        break;
    }
}

void CapturingProductTelemetryAdapter::reset() {
    // Only logs: the queue, the earlier log and both scripts stay as they were.
    m_effects.push_back(ProductTelemetryAdapterEffect::reset());
}

Task<ProductTelemetryDeletionOutcome>
CapturingProductTelemetryAdapter::requestDeletion(std::string telemetryIdentifier) {
    // Drawn before logging, since the log entry contains the outcome.
    const auto outcome = nextDeletionOutcome();
    m_effects.push_back(ProductTelemetryAdapterEffect::deletionRequested(std::move(telemetryIdentifier), outcome));
    co_return outcome;
}

std::vector<ProductTelemetryAdapterEffect> CapturingProductTelemetryAdapter::effects() const {
    return m_effects;
}

std::vector<ProductTelemetrySemanticEvent> CapturingProductTelemetryAdapter::queuedEvents() const {
    return {m_queuedEvents.begin(), m_queuedEvents.end()};
}

ProductTelemetryDeliveryOutcome CapturingProductTelemetryAdapter::nextDeliveryOutcome() {
    if (m_deliveryOutcomes.empty()) {
        return ProductTelemetryDeliveryOutcome::accepted();
    }
    // Copied, because pop_front destroys the element that front() refers to.
    const auto outcome = m_deliveryOutcomes.front();
    m_deliveryOutcomes.pop_front();
    return outcome;
}

ProductTelemetryDeletionOutcome CapturingProductTelemetryAdapter::nextDeletionOutcome() {
    if (m_deletionOutcomes.empty()) {
        return ProductTelemetryDeletionOutcome::accepted();
    }
    const auto outcome = m_deletionOutcomes.front();
    m_deletionOutcomes.pop_front();
    return outcome;
}
