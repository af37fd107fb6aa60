#pragma once

#include "Platform/Task.h"
#include "Telemetry/ProductTelemetry.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

// The back end through which sanitised events would leave the process. Held by shared pointer; every
// call comes from the main thread.
class ProductTelemetryAdapter {
public:
    virtual ~ProductTelemetryAdapter() = default;

    // Called once after each successful join, before that participation's first event.
    virtual void initialize(const std::string& telemetryIdentifier) = 0;
    // Takes an event that has already passed the sanitiser.
    virtual void capture(const ProductTelemetrySemanticEvent& event) = 0;
    virtual void performQueueAction(ProductTelemetryQueueAction action) = 0;
    virtual void reset() = 0;
    // Asks the receiving side to delete what it holds for the identifier; the task ends with its answer.
    virtual Task<ProductTelemetryDeletionOutcome> requestDeletion(std::string telemetryIdentifier) = 0;
};

// Implemented by adapters that keep a log of the requests made to them; the report reads it.
class ProductTelemetryEffectReporting {
public:
    virtual ~ProductTelemetryEffectReporting() = default;
    virtual std::vector<ProductTelemetryAdapterEffect> effects() const = 0;
};

// Implemented by adapters that keep undelivered events; the report reads them, oldest first.
class ProductTelemetryQueueReporting {
public:
    virtual ~ProductTelemetryQueueReporting() = default;
    virtual std::vector<ProductTelemetrySemanticEvent> queuedEvents() const = 0;
};

// What an adapter reports, or an empty list when there is no adapter or it reports nothing of the kind.
std::vector<ProductTelemetryAdapterEffect> reportedEffects(const ProductTelemetryAdapter* adapter);
std::vector<ProductTelemetrySemanticEvent> reportedQueuedEvents(const ProductTelemetryAdapter* adapter);

// An adapter that sends nothing: it logs every request, keeps undelivered events in order and decides
// each delivery attempt and deletion request from scripted outcomes (accepted once the script runs out),
// so that offline, time-out and rejection sequences can be played through without a network.
class CapturingProductTelemetryAdapter final : public ProductTelemetryAdapter,
                                               public ProductTelemetryEffectReporting,
                                               public ProductTelemetryQueueReporting {
public:
    CapturingProductTelemetryAdapter(std::vector<ProductTelemetryDeliveryOutcome> deliveryOutcomes,
                                     std::vector<ProductTelemetryDeletionOutcome> deletionOutcomes);

    void initialize(const std::string& telemetryIdentifier) override;
    void capture(const ProductTelemetrySemanticEvent& event) override;
    void performQueueAction(ProductTelemetryQueueAction action) override;
    void reset() override;
    // Finishes at once: nothing leaves the process.
    Task<ProductTelemetryDeletionOutcome> requestDeletion(std::string telemetryIdentifier) override;

    std::vector<ProductTelemetryAdapterEffect> effects() const override;
    std::vector<ProductTelemetrySemanticEvent> queuedEvents() const override;

private:
    ProductTelemetryDeliveryOutcome nextDeliveryOutcome();
    ProductTelemetryDeletionOutcome nextDeletionOutcome();

    std::vector<ProductTelemetryAdapterEffect> m_effects;
    std::deque<ProductTelemetrySemanticEvent> m_queuedEvents;
    std::deque<ProductTelemetryDeliveryOutcome> m_deliveryOutcomes;
    std::deque<ProductTelemetryDeletionOutcome> m_deletionOutcomes;
};
