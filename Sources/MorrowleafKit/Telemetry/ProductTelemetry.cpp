/*
 * Converts the product telemetry types to and from JSON and supplies the text names of their
 * enumerations. Each enumeration has one table that serves both directions, while types with
 * several cases are written as a named case with its fields. Reading goes through the Json
 * helpers, and several readers add the case or key they were in to a JsonDecodingError before
 * passing it on. The disclosure type also has a completeness check and a list of the texts to
 * show. A field added to a type has to be added to its writer and its reader alike, since nothing
 * ties the two together.
 */
#include "Telemetry/ProductTelemetry.h"

#include "Platform/Json.h"
#include "Platform/Text.h"

namespace {

// The names are the JSON form, so renaming one makes JSON written with the old name unreadable.
// The size is spelled out: a size larger than the list would leave an entry with an empty name,
// which empty text would then match.
constexpr std::array<std::pair<ProductTelemetryParticipation, std::string_view>, 5> participationNames = {{
    {ProductTelemetryParticipation::unavailable, "unavailable"},
    {ProductTelemetryParticipation::undecided, "undecided"},
    {ProductTelemetryParticipation::refused, "refused"},
    {ProductTelemetryParticipation::participating, "participating"},
    {ProductTelemetryParticipation::requiresReconsent, "requiresReconsent"},
}};

constexpr std::array<std::pair<ProductTelemetryProcessingRegion, std::string_view>, 2> regionNames = {{
    {ProductTelemetryProcessingRegion::unitedStates, "unitedStates"},
    {ProductTelemetryProcessingRegion::europeanUnion, "europeanUnion"},
}};

// These names use underscores, unlike the other tables here. The lookup compares them exactly,
// including case.
constexpr std::array<std::pair<ProductTelemetryEventName, std::string_view>, 5> eventNames = {{
    {ProductTelemetryEventName::dailyFirstActive, "daily_first_active"},
    {ProductTelemetryEventName::statisticsOpened, "statistics_opened"},
    {ProductTelemetryEventName::sharePreviewOpened, "share_preview_opened"},
    {ProductTelemetryEventName::imageSaved, "image_saved"},
    {ProductTelemetryEventName::milestoneBannerHandled, "milestone_banner_handled"},
}};

constexpr std::array<std::pair<ProductTelemetryQueueAction, std::string_view>, 2> queueActionNames = {{
    {ProductTelemetryQueueAction::flush, "flush"},
    {ProductTelemetryQueueAction::discardAll, "discardAll"},
}};

// Searches the table from the front. A value without an entry gives an empty view, not an error.
// The names are string literals, so the returned view stays valid.
template <typename Enum, std::size_t Count>
std::string_view nameOf(Enum value, const std::array<std::pair<Enum, std::string_view>, Count>& names) {
    for (const auto& [candidate, name] : names) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

// The reverse lookup. Text that matches no name exactly gives nullopt, and the caller decides what
// that means.
template <typename Enum, std::size_t Count>
std::optional<Enum> valueNamed(std::string_view text,
                               const std::array<std::pair<Enum, std::string_view>, Count>& names) {
    for (const auto& [value, name] : names) {
        if (name == text) {
            return value;
        }
    }
    return std::nullopt;
}

// Delivery and deletion outcomes share this code; the tag keeps them apart as types. A rejection
// is the one case with a field, its status code.
template <typename Tag> void writeOutcome(nlohmann::json& json, const ProductTelemetryOutcome<Tag>& outcome) {
    using Case = typename ProductTelemetryOutcome<Tag>::Case;
    // There is no default branch, so an outcome kind added without a branch here would leave the
    // JSON value as it was before the call.
    switch (outcome.kind) {
    case Case::accepted:
        json = Json::payloadCaseValue("accepted");
        break;
    case Case::offline:
        json = Json::payloadCaseValue("offline");
        break;
    case Case::timedOut:
        json = Json::payloadCaseValue("timedOut");
        break;
    case Case::rejected:
        json = Json::payloadCaseValue("rejected", {{"statusCode", outcome.statusCode}});
        break;
    }
}

// Mirrors writeOutcome. The last branch stands for "rejected" without testing the name, so it
// relies on the list of accepted names; a name added to that list needs its own branch before it.
template <typename Tag> void readOutcome(const nlohmann::json& json, ProductTelemetryOutcome<Tag>& outcome) {
    using Outcome = ProductTelemetryOutcome<Tag>;
    const auto [name, fields] = Json::payloadCase(json, {"accepted", "offline", "timedOut", "rejected"});
    if (name == "accepted") {
        outcome = Outcome::accepted();
    } else if (name == "offline") {
        outcome = Outcome::offline();
    } else if (name == "timedOut") {
        outcome = Outcome::timedOut();
    } else {
        try {
            outcome = Outcome::rejected(Json::required<std::int64_t>(fields, "statusCode"));
        } catch (const JsonDecodingError& error) {
            // Adds the case name, so the error tells that the status code was missing or malformed
            // within "rejected".
            throw error.inside("rejected");
        }
    }
}

// Reads the fields of one case, naming the case in an error.
template <typename Read> auto insideCase(const std::string& name, Read&& read) {
    // Returns whatever the callable returns. Errors of other types pass through without the case
    // name.
    try {
        return read();
    } catch (const JsonDecodingError& error) {
        throw error.inside(name);
    }
}

} // namespace

std::string_view rawValue(ProductTelemetryParticipation participation) {
    return nameOf(participation, participationNames);
}

std::optional<ProductTelemetryParticipation> productTelemetryParticipation(std::string_view text) {
    return valueNamed(text, participationNames);
}

// A value missing from the table would be written as an empty string. The name is copied into a
// std::string, which the JSON value then owns.
void to_json(nlohmann::json& json, ProductTelemetryParticipation participation) {
    json = std::string(rawValue(participation));
}

void from_json(const nlohmann::json& json, ProductTelemetryParticipation& participation) {
    participation = Json::enumeration(json, participationNames);
}

std::string_view rawValue(ProductTelemetryProcessingRegion region) {
    return nameOf(region, regionNames);
}

// The text shown to the user, separate from the JSON name. Any region other than unitedStates gets
// the European Union text, so a further region needs a branch of its own.
std::string disclosureText(ProductTelemetryProcessingRegion region) {
    return region == ProductTelemetryProcessingRegion::unitedStates ? "处理区域：美国区域" : "处理区域：欧盟区域";
}

void to_json(nlohmann::json& json, ProductTelemetryProcessingRegion region) {
    json = std::string(rawValue(region));
}

void from_json(const nlohmann::json& json, ProductTelemetryProcessingRegion& region) {
    region = Json::enumeration(json, regionNames);
}

// True when there is at least one data category, a region is set, and no category or text is
// absent or blank. A single blank category fails the whole disclosure.
bool ProductTelemetryDisclosure::isComplete() const {
    // Checked apart from the loop, which would let an empty list through.
    if (dataCategories.empty()) {
        return false;
    }
    for (const auto& category : dataCategories) {
        if (Text::isBlank(category)) {
            return false;
        }
    }
    if (!processingRegion) {
        return false;
    }
    // The loop goes over pointers, so no text is copied. The first dereference reaches the
    // optional and the second its string, which is why presence is tested first. A new text field
    // has to be added to this list to be required.
    for (const auto* text : {&operatorIdentity, &operatorContact, &purpose, &recipient, &crossBorderTransfer,
                             &rawRetention, &withdrawal, &deletion}) {
        if (!*text || Text::isBlank(**text)) {
            return false;
        }
    }
    return true;
}

// Collects the texts in a fixed order and skips absent ones. It does not depend on isComplete: a
// disclosure with just a purpose and a region gives two texts. Blank texts that are present are
// kept.
std::vector<std::string> ProductTelemetryDisclosure::visibleTexts() const {
    std::vector<std::string> texts;
    const auto add = [&texts](const std::optional<std::string>& text) {
        if (text) {
            texts.push_back(*text);
        }
    };
    add(operatorIdentity);
    add(operatorContact);
    // The categories are a plain list, not an optional, so they go in as they are, between the
    // contact and the purpose.
    texts.insert(texts.end(), dataCategories.begin(), dataCategories.end());
    add(purpose);
    add(recipient);
    if (processingRegion) {
        texts.push_back(disclosureText(*processingRegion));
    }
    add(crossBorderTransfer);
    add(rawRetention);
    add(withdrawal);
    add(deletion);
    return texts;
}

void to_json(nlohmann::json& json, const ProductTelemetryDisclosure& disclosure) {
    // Starting from an object makes a value with nothing set come out as an object, not as null.
    json = nlohmann::json::object();
    Json::putOptional(json, "operatorIdentity", disclosure.operatorIdentity);
    Json::putOptional(json, "operatorContact", disclosure.operatorContact);
    // Written even when empty, while absent optionals go through putOptional.
    json["dataCategories"] = disclosure.dataCategories;
    Json::putOptional(json, "purpose", disclosure.purpose);
    Json::putOptional(json, "recipient", disclosure.recipient);
    Json::putOptional(json, "processingRegion", disclosure.processingRegion);
    Json::putOptional(json, "crossBorderTransfer", disclosure.crossBorderTransfer);
    Json::putOptional(json, "rawRetention", disclosure.rawRetention);
    Json::putOptional(json, "withdrawal", disclosure.withdrawal);
    Json::putOptional(json, "deletion", disclosure.deletion);
}

void from_json(const nlohmann::json& json, ProductTelemetryDisclosure& disclosure) {
    disclosure.operatorIdentity = Json::optional<std::string>(json, "operatorIdentity");
    disclosure.operatorContact = Json::optional<std::string>(json, "operatorContact");
    // A missing list reads as an empty one, so such a disclosure can be decoded but does not count
    // as complete.
    disclosure.dataCategories =
        Json::optional<std::vector<std::string>>(json, "dataCategories").value_or(std::vector<std::string>{});
    disclosure.purpose = Json::optional<std::string>(json, "purpose");
    disclosure.recipient = Json::optional<std::string>(json, "recipient");
    disclosure.processingRegion = Json::optional<ProductTelemetryProcessingRegion>(json, "processingRegion");
    disclosure.crossBorderTransfer = Json::optional<std::string>(json, "crossBorderTransfer");
    disclosure.rawRetention = Json::optional<std::string>(json, "rawRetention");
    disclosure.withdrawal = Json::optional<std::string>(json, "withdrawal");
    disclosure.deletion = Json::optional<std::string>(json, "deletion");
}

void to_json(nlohmann::json& json, const ProductTelemetryDeliveryOutcome& outcome) {
    writeOutcome(json, outcome);
}
void from_json(const nlohmann::json& json, ProductTelemetryDeliveryOutcome& outcome) {
    readOutcome(json, outcome);
}
void to_json(nlohmann::json& json, const ProductTelemetryDeletionOutcome& outcome) {
    writeOutcome(json, outcome);
}
void from_json(const nlohmann::json& json, ProductTelemetryDeletionOutcome& outcome) {
    readOutcome(json, outcome);
}

// There is a single case, "capturing", which holds the outcomes for deliveries and for deletions
// as two lists.
void to_json(nlohmann::json& json, const ProductTelemetryAdapterConfiguration& configuration) {
    json = Json::payloadCaseValue("capturing", {{"deliveryOutcomes", configuration.deliveryOutcomes},
                                                {"deletionOutcomes", configuration.deletionOutcomes}});
}

void from_json(const nlohmann::json& json, ProductTelemetryAdapterConfiguration& configuration) {
    const auto [name, fields] = Json::payloadCase(json, {"capturing"});
    // The init capture gives the lambda a plain reference to the structured binding, which C++17
    // does not let it capture by name. The references stay valid because the lambda runs within
    // this call.
    insideCase(name, [&fields = fields, &configuration] {
        configuration.deliveryOutcomes =
            Json::required<std::vector<ProductTelemetryDeliveryOutcome>>(fields, "deliveryOutcomes");
        configuration.deletionOutcomes =
            Json::required<std::vector<ProductTelemetryDeletionOutcome>>(fields, "deletionOutcomes");
        // The value is not used; the lambda does its work through the captured configuration.
        return 0;
    });
}

void to_json(nlohmann::json& json, const ProductTelemetryConfiguration& configuration) {
    json = nlohmann::json::object();
    Json::putOptional(json, "adapter", configuration.adapter);
    Json::putOptional(json, "disclosure", configuration.disclosure);
}

void from_json(const nlohmann::json& json, ProductTelemetryConfiguration& configuration) {
    // Both parts are optional and independent of each other, so an object with neither key is a
    // valid configuration.
    configuration.adapter = Json::optional<ProductTelemetryAdapterConfiguration>(json, "adapter");
    configuration.disclosure = Json::optional<ProductTelemetryDisclosure>(json, "disclosure");
}

// The case name records the type, so a boolean and an integer stay distinct when read back. The
// integer 3 is written as case "integer" with field "_0" set to 3. The last branch expects a bool,
// and std::get would throw for any other alternative.
void to_json(nlohmann::json& json, const ProductTelemetryPropertyValue& value) {
    if (const auto* text = std::get_if<std::string>(&value.value)) {
        json = Json::payloadCaseValue("string", {{"_0", *text}});
    } else if (const auto* number = std::get_if<std::int64_t>(&value.value)) {
        json = Json::payloadCaseValue("integer", {{"_0", *number}});
    } else {
        json = Json::payloadCaseValue("boolean", {{"_0", std::get<bool>(value.value)}});
    }
}

void from_json(const nlohmann::json& json, ProductTelemetryPropertyValue& value) {
    const auto [name, fields] = Json::payloadCase(json, {"string", "integer", "boolean"});
    // The type is chosen by the case name and not by the JSON value, so the field has to fit the
    // named type.
    insideCase(name, [&name = name, &fields = fields, &value] {
        if (name == "string") {
            value = ProductTelemetryPropertyValue::string(Json::required<std::string>(fields, "_0"));
        } else if (name == "integer") {
            value = ProductTelemetryPropertyValue::integer(Json::required<std::int64_t>(fields, "_0"));
        } else {
            value = ProductTelemetryPropertyValue::boolean(Json::required<bool>(fields, "_0"));
        }
        return 0;
    });
}

std::string_view rawValue(ProductTelemetryEventName name) {
    return nameOf(name, eventNames);
}

std::optional<ProductTelemetryEventName> productTelemetryEventName(std::string_view text) {
    return valueNamed(text, eventNames);
}

void to_json(nlohmann::json& json, ProductTelemetryEventName name) {
    json = std::string(rawValue(name));
}

void from_json(const nlohmann::json& json, ProductTelemetryEventName& name) {
    name = Json::enumeration(json, eventNames);
}

void to_json(nlohmann::json& json, const ProductTelemetrySemanticEvent& event) {
    json = nlohmann::json::object();
    json["name"] = event.name;
    json["timestamp"] = event.timestamp;
    // Creates the object before the loop, so an event without properties still has the key. The
    // reader requires it.
    json["properties"] = nlohmann::json::object();
    for (const auto& [key, value] : event.properties) {
        json["properties"][key] = value;
    }
}

void from_json(const nlohmann::json& json, ProductTelemetrySemanticEvent& event) {
    // Read as plain text and not checked against the event name table, so an event with an
    // unlisted name can be decoded.
    event.name = Json::required<std::string>(json, "name");
    event.timestamp = Json::required<Instant>(json, "timestamp");
    // Taken as raw JSON first, so that a value that is not an object can be reported under
    // "properties". It is also held in a local because items() refers to it during the loop.
    const auto properties = Json::required<nlohmann::json>(json, "properties");
    try {
        Json::requireObject(properties);
    } catch (const JsonDecodingError& error) {
        throw error.inside("properties");
    }
    // Needed because emplace does not replace an existing key; without it, entries already in the
    // event would survive the read.
    event.properties.clear();
    for (const auto& [key, value] : properties.items()) {
        try {
            event.properties.emplace(key, Json::read<ProductTelemetryPropertyValue>(value));
        } catch (const JsonDecodingError& error) {
            // The inner name is added first and the outer one second, so the error places the key
            // within "properties".
            throw error.inside(key).inside("properties");
        }
    }
}

std::string_view rawValue(ProductTelemetryQueueAction action) {
    return nameOf(action, queueActionNames);
}

void to_json(nlohmann::json& json, ProductTelemetryQueueAction action) {
    json = std::string(rawValue(action));
}

void from_json(const nlohmann::json& json, ProductTelemetryQueueAction& action) {
    action = Json::enumeration(json, queueActionNames);
}

void to_json(nlohmann::json& json, const ProductTelemetryAdapterEffect& effect) {
    // The alternative is picked at compile time. The last branch handles the deletion request and
    // reads its identifier and outcome, so a new alternative lacking those members would not
    // compile until it had a branch of its own.
    std::visit(
        [&json](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, ProductTelemetryAdapterEffect::Initialized>) {
                json = Json::payloadCaseValue("initialized", {{"telemetryIdentifier", value.telemetryIdentifier}});
            } else if constexpr (std::is_same_v<Case, ProductTelemetryAdapterEffect::Captured>) {
                json = Json::payloadCaseValue("captured", {{"_0", value.event}});
            } else if constexpr (std::is_same_v<Case, ProductTelemetryAdapterEffect::QueueAction>) {
                json = Json::payloadCaseValue("queueAction", {{"_0", value.action}});
            } else if constexpr (std::is_same_v<Case, ProductTelemetryAdapterEffect::Reset>) {
                json = Json::payloadCaseValue("reset");
            } else {
                json = Json::payloadCaseValue("deletionRequested", {{"telemetryIdentifier", value.telemetryIdentifier},
                                                                    {"outcome", value.outcome}});
            }
        },
        effect.value);
}

void from_json(const nlohmann::json& json, ProductTelemetryAdapterEffect& effect) {
    // These names have to match the ones the writer uses. The last of them is handled by the final
    // else without a test.
    const auto [name, fields] =
        Json::payloadCase(json, {"initialized", "captured", "queueAction", "reset", "deletionRequested"});
    insideCase(name, [&name = name, &fields = fields, &effect] {
        if (name == "initialized") {
            effect =
                ProductTelemetryAdapterEffect::initialized(Json::required<std::string>(fields, "telemetryIdentifier"));
        } else if (name == "captured") {
            effect =
                ProductTelemetryAdapterEffect::captured(Json::required<ProductTelemetrySemanticEvent>(fields, "_0"));
        } else if (name == "queueAction") {
            effect =
                ProductTelemetryAdapterEffect::queueAction(Json::required<ProductTelemetryQueueAction>(fields, "_0"));
        } else if (name == "reset") {
            effect = ProductTelemetryAdapterEffect::reset();
        } else {
            effect = ProductTelemetryAdapterEffect::deletionRequested(
                Json::required<std::string>(fields, "telemetryIdentifier"),
                Json::required<ProductTelemetryDeletionOutcome>(fields, "outcome"));
        }
        return 0;
    });
}

// The participation, the prompt flag and the two lists are written even when false or empty,
// because the reader requires them. The other three fields are optional on both sides.
void to_json(nlohmann::json& json, const VisibleProductTelemetryState& state) {
    json = nlohmann::json::object();
    json["participation"] = state.participation;
    json["isParticipationPromptPresented"] = state.isParticipationPromptPresented;
    Json::putOptional(json, "disclosure", state.disclosure);
    Json::putOptional(json, "telemetryIdentifier", state.telemetryIdentifier);
    json["adapterEffects"] = state.adapterEffects;
    json["queuedEvents"] = state.queuedEvents;
    Json::putOptional(json, "participationFailureFeedback", state.participationFailureFeedback);
}

// Fields are assigned one after another as they are read. If a later one throws, the earlier ones
// have already been overwritten, so the state should not be used after a failed read.
void from_json(const nlohmann::json& json, VisibleProductTelemetryState& state) {
    state.participation = Json::required<ProductTelemetryParticipation>(json, "participation");
    state.isParticipationPromptPresented = Json::required<bool>(json, "isParticipationPromptPresented");
    state.disclosure = Json::optional<ProductTelemetryDisclosure>(json, "disclosure");
    state.telemetryIdentifier = Json::optional<std::string>(json, "telemetryIdentifier");
    state.adapterEffects = Json::required<std::vector<ProductTelemetryAdapterEffect>>(json, "adapterEffects");
    state.queuedEvents = Json::required<std::vector<ProductTelemetrySemanticEvent>>(json, "queuedEvents");
    state.participationFailureFeedback = Json::optional<std::string>(json, "participationFailureFeedback");
}
