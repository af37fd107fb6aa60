/*
 * Holds the plain values that the telemetry code hands around and compares. A raw event carries
 * its name as text; the sanitiser turns it into an approved copy, and the capturing adapter logs
 * that copy as an effect and may queue it, using the outcome types to decide. The visible state
 * gathers participation, disclosure, effects and queue for the report. The JSON functions are free
 * functions beside their types, because nlohmann::json finds them by argument-dependent lookup.
 */
#pragma once

#include "Platform/Instant.h"

#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The value types of the opt-in telemetry programme. No run of the application switches it on,
// but its state is part of every acceptance report.

enum class ProductTelemetryParticipation { unavailable, undecided, refused, participating, requiresReconsent };

// Returns a view, so the text behind it has to outlive the call, as a string literal does.
std::string_view rawValue(ProductTelemetryParticipation participation);
// The empty optional leaves the caller to decide what unrecognised text means.
std::optional<ProductTelemetryParticipation> productTelemetryParticipation(std::string_view rawValue);
// Without an overload of its own, nlohmann::json writes an enum as its underlying integer, and
// reordering the enumerators would then change the meaning of stored data.
void to_json(nlohmann::json& json, ProductTelemetryParticipation participation);
void from_json(const nlohmann::json& json, ProductTelemetryParticipation& participation);

enum class ProductTelemetryProcessingRegion { unitedStates, europeanUnion };

std::string_view rawValue(ProductTelemetryProcessingRegion region);
// The region's display line.
std::string disclosureText(ProductTelemetryProcessingRegion region);
void to_json(nlohmann::json& json, ProductTelemetryProcessingRegion region);
void from_json(const nlohmann::json& json, ProductTelemetryProcessingRegion& region);

// The data-processing statement shown before joining. Read leniently: every key may be missing.
struct ProductTelemetryDisclosure {
    // An absent text and an empty one are different values: std::nullopt does not compare equal to
    // "".
    std::optional<std::string> operatorIdentity;
    std::optional<std::string> operatorContact;
    // Not optional, unlike the fields around it, so this type cannot tell a missing list from an
    // empty one.
    std::vector<std::string> dataCategories;
    std::optional<std::string> purpose;
    std::optional<std::string> recipient;
    std::optional<ProductTelemetryProcessingRegion> processingRegion;
    std::optional<std::string> crossBorderTransfer;
    std::optional<std::string> rawRetention;
    std::optional<std::string> withdrawal;
    std::optional<std::string> deletion;

    // Whether the disclosure may be the basis of a recorded choice.
    bool isComplete() const;
    // The disclosure's values as display lines, in field order.
    std::vector<std::string> visibleTexts() const;

    // Takes in each field, and the order of dataCategories counts: {"a", "b"} differs from {"b",
    // "a"}.
    bool operator==(const ProductTelemetryDisclosure&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryDisclosure& disclosure);
void from_json(const nlohmann::json& json, ProductTelemetryDisclosure& disclosure);

// The scripted result of delivering an event or of a deletion request. The two are distinct types.
template <typename Tag> struct ProductTelemetryOutcome {
    enum class Case { accepted, offline, timedOut, rejected };

    Case kind = Case::accepted;
    // Stays 0 for the other three factories, and equality ignores it there.
    std::int64_t statusCode = 0; // only for `rejected`

    // The braces fill the members by position, so kind must stay declared before statusCode.
    static ProductTelemetryOutcome accepted() { return {Case::accepted, 0}; }
    static ProductTelemetryOutcome offline() { return {Case::offline, 0}; }
    static ProductTelemetryOutcome timedOut() { return {Case::timedOut, 0}; }
    static ProductTelemetryOutcome rejected(std::int64_t statusCode) { return {Case::rejected, statusCode}; }

    bool operator==(const ProductTelemetryOutcome& other) const {
        // The code counts only when both sides are rejected: rejected(500) differs from
        // rejected(503), while two offline values are equal whatever their codes. The adapter
        // relies on this when it compares an outcome with accepted().
        return kind == other.kind && (kind != Case::rejected || statusCode == other.statusCode);
    }
};

// Serves only as a template argument. It makes the two outcome types unrelated, so a deletion
// result cannot be passed as a delivery result, and each can have its own JSON overloads.
struct ProductTelemetryDeliveryTag {};
struct ProductTelemetryDeletionTag {};
using ProductTelemetryDeliveryOutcome = ProductTelemetryOutcome<ProductTelemetryDeliveryTag>;
using ProductTelemetryDeletionOutcome = ProductTelemetryOutcome<ProductTelemetryDeletionTag>;

void to_json(nlohmann::json& json, const ProductTelemetryDeliveryOutcome& outcome);
void from_json(const nlohmann::json& json, ProductTelemetryDeliveryOutcome& outcome);
void to_json(nlohmann::json& json, const ProductTelemetryDeletionOutcome& outcome);
void from_json(const nlohmann::json& json, ProductTelemetryDeletionOutcome& outcome);

// The adapter named by a configuration; its only case is the capturing adapter with scripted outcomes.
struct ProductTelemetryAdapterConfiguration {
    // Order matters: the capturing adapter uses up one entry from the front for each delivery
    // attempt, not for each event.
    std::vector<ProductTelemetryDeliveryOutcome> deliveryOutcomes;
    // Advances independently of the delivery script; a deletion request uses up nothing from the
    // list above.
    std::vector<ProductTelemetryDeletionOutcome> deletionOutcomes;

    static ProductTelemetryAdapterConfiguration capturing(std::vector<ProductTelemetryDeliveryOutcome> delivery,
                                                          std::vector<ProductTelemetryDeletionOutcome> deletion) {
        // Filled by position. As the element types differ, swapping the two fields without
        // changing this line fails to compile.
        return {std::move(delivery), std::move(deletion)};
    }

    bool operator==(const ProductTelemetryAdapterConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryAdapterConfiguration& configuration);
void from_json(const nlohmann::json& json, ProductTelemetryAdapterConfiguration& configuration);

// The telemetry section of the launch configuration: read and written, never applied.
struct ProductTelemetryConfiguration {
    // No adapter is distinct from an adapter whose two scripts are empty; the latter accepts
    // everything.
    std::optional<ProductTelemetryAdapterConfiguration> adapter;
    std::optional<ProductTelemetryDisclosure> disclosure;

    bool operator==(const ProductTelemetryConfiguration&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryConfiguration& configuration);
void from_json(const nlohmann::json& json, ProductTelemetryConfiguration& configuration);

struct ProductTelemetryPropertyValue {
    // A default-constructed value holds the first alternative, an empty string.
    std::variant<std::string, std::int64_t, bool> value;

    static ProductTelemetryPropertyValue string(std::string text) { return {std::move(text)}; }
    static ProductTelemetryPropertyValue integer(std::int64_t number) { return {number}; }
    // No rule in the sanitiser accepts a boolean, so a property holding one is dropped there.
    static ProductTelemetryPropertyValue boolean(bool flag) { return {flag}; }

    // The variant compares the held alternative before its content, so integer(1) and
    // boolean(true) are different.
    bool operator==(const ProductTelemetryPropertyValue&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryPropertyValue& value);
void from_json(const nlohmann::json& json, ProductTelemetryPropertyValue& value);

// A new name also needs an entry in the array below and a case in both switches of the sanitiser;
// without those cases the event is refused.
enum class ProductTelemetryEventName {
    dailyFirstActive,
    statisticsOpened,
    sharePreviewOpened,
    imageSaved,
    milestoneBannerHandled
};

// The size is written out by hand. Raising it to 6 without a sixth entry would still compile and
// leave a second dailyFirstActive, the enumerator with value zero, at the end.
inline constexpr std::array<ProductTelemetryEventName, 5> allProductTelemetryEventNames = {
    ProductTelemetryEventName::dailyFirstActive, ProductTelemetryEventName::statisticsOpened,
    ProductTelemetryEventName::sharePreviewOpened, ProductTelemetryEventName::imageSaved,
    ProductTelemetryEventName::milestoneBannerHandled};

std::string_view rawValue(ProductTelemetryEventName name);
// Matches the raw value exactly.
std::optional<ProductTelemetryEventName> productTelemetryEventName(std::string_view rawValue);
void to_json(nlohmann::json& json, ProductTelemetryEventName name);
void from_json(const nlohmann::json& json, ProductTelemetryEventName& name);

using ProductTelemetryProperties = std::map<std::string, ProductTelemetryPropertyValue>;

struct ProductTelemetrySemanticEvent {
    // Text rather than the enum, so an event with an unknown name can still be represented until
    // the sanitiser refuses it.
    std::string name;
    Instant timestamp;
    // The map keeps keys unique and sorted, so two events compare equal whatever order their
    // properties were added in.
    ProductTelemetryProperties properties;

    bool operator==(const ProductTelemetrySemanticEvent&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetrySemanticEvent& event);
void from_json(const nlohmann::json& json, ProductTelemetrySemanticEvent& event);

// In the capturing adapter, flush uses up scripted delivery outcomes until one fails or the queue
// is empty, whereas discardAll drops the queue without an attempt.
enum class ProductTelemetryQueueAction { flush, discardAll };

std::string_view rawValue(ProductTelemetryQueueAction action);
void to_json(nlohmann::json& json, ProductTelemetryQueueAction action);
void from_json(const nlohmann::json& json, ProductTelemetryQueueAction& action);

// One entry of the adapter's effect log.
struct ProductTelemetryAdapterEffect {
    struct Initialized {
        std::string telemetryIdentifier;
        bool operator==(const Initialized&) const = default;
    };
    // Logged before the delivery attempt, so its presence does not show that the event was
    // delivered.
    struct Captured {
        ProductTelemetrySemanticEvent event;
        bool operator==(const Captured&) const = default;
    };
    // Records the request, not its effect: a flush of an empty queue is logged too.
    struct QueueAction {
        ProductTelemetryQueueAction action;
        bool operator==(const QueueAction&) const = default;
    };
    // Carries no data, so any two resets compare equal and only their place in the log
    // distinguishes them.
    struct Reset {
        bool operator==(const Reset&) const = default;
    };
    // The one effect that keeps its result, as the outcome is already known when the entry is
    // made.
    struct DeletionRequested {
        std::string telemetryIdentifier;
        ProductTelemetryDeletionOutcome outcome;
        bool operator==(const DeletionRequested&) const = default;
    };

    // Readers must handle each alternative. A default-constructed effect holds Initialized with an
    // empty identifier, so the factories below are the clearer way to build one.
    std::variant<Initialized, Captured, QueueAction, Reset, DeletionRequested> value;

    static ProductTelemetryAdapterEffect initialized(std::string telemetryIdentifier) {
        // The inner braces build the alternative and the outer ones the effect around it.
        return {Initialized{std::move(telemetryIdentifier)}};
    }
    static ProductTelemetryAdapterEffect captured(ProductTelemetrySemanticEvent event) {
        return {Captured{std::move(event)}};
    }
    static ProductTelemetryAdapterEffect queueAction(ProductTelemetryQueueAction action) {
        return {QueueAction{action}};
    }
    static ProductTelemetryAdapterEffect reset() { return {Reset{}}; }
    static ProductTelemetryAdapterEffect deletionRequested(std::string telemetryIdentifier,
                                                           ProductTelemetryDeletionOutcome outcome) {
        return {DeletionRequested{std::move(telemetryIdentifier), outcome}};
    }

    bool operator==(const ProductTelemetryAdapterEffect&) const = default;
};

void to_json(nlohmann::json& json, const ProductTelemetryAdapterEffect& effect);
void from_json(const nlohmann::json& json, ProductTelemetryAdapterEffect& effect);

// The telemetry section of the acceptance report.
struct VisibleProductTelemetryState {
    // The defaults describe telemetry that was never set up: unavailable, no prompt, no identifier
    // and empty lists.
    ProductTelemetryParticipation participation = ProductTelemetryParticipation::unavailable;
    bool isParticipationPromptPresented = false;
    std::optional<ProductTelemetryDisclosure> disclosure;
    std::optional<std::string> telemetryIdentifier;
    // Empty also when there is no adapter or it keeps no log, so an empty list does not prove that
    // an adapter exists.
    std::vector<ProductTelemetryAdapterEffect> adapterEffects;
    // Oldest first, and compared in that order.
    std::vector<ProductTelemetrySemanticEvent> queuedEvents;
    std::optional<std::string> participationFailureFeedback;

    bool operator==(const VisibleProductTelemetryState&) const = default;
};

void to_json(nlohmann::json& json, const VisibleProductTelemetryState& state);
void from_json(const nlohmann::json& json, VisibleProductTelemetryState& state);
