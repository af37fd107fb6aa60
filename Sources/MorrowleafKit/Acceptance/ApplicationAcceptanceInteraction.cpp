/*
 * Turns acceptance interactions into JSON and back, and into readable text for diagnostics. Each
 * alternative of the variant supplies its case name, its keys and a tie() over its fields, and the
 * templates here walk keys and fields side by side, so the order of the two must agree. Encoding
 * and describing visit the value held; decoding goes from the name in the JSON to the matching
 * alternative.
 */
#include "Acceptance/ApplicationAcceptanceInteraction.h"

#include "Acceptance/AcceptanceDebugText.h"
#include "Platform/Json.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <utility>

namespace {

using Interaction = ApplicationAcceptanceInteraction;
using Value = Interaction::Value;

// Taken from the variant, so a new alternative joins the name table and the decoding without a
// change here.
constexpr std::size_t caseCount = std::variant_size_v<Value>;

// The names stand in the order of the alternatives, which lets the variant's index serve directly
// as the position in the table.
template <std::size_t... Index> constexpr auto caseNamesOf(std::index_sequence<Index...>) {
    return std::array<std::string_view, caseCount>{std::variant_alternative_t<Index, Value>::caseName...};
}

constexpr auto caseNames = caseNamesOf(std::make_index_sequence<caseCount>{});

// ---- Text forms of field values ----

std::string describe(const std::string& text) {
    return AcceptanceDebugText::quoted(text);
}

std::string describe(const std::vector<std::string>& texts) {
    return AcceptanceDebugText::quotedList(texts);
}

std::string describe(std::int64_t number) {
    return std::to_string(number);
}

std::string describe(double number) {
    return AcceptanceDebugText::number(number);
}

std::string describe(bool value) {
    // The overload for bool is needed: without it a bool would convert equally well to the integer
    // and the floating form, and the call would be ambiguous.
    return value ? "true" : "false";
}

std::string describe(CompletionLevel level) {
    return AcceptanceDebugText::qualified("CompletionLevel") + "." + std::string(rawValue(level));
}

std::string describe(const CalendarDate& date) {
    return AcceptanceDebugText::calendarDate(date);
}

std::string describe(const YearMonth& month) {
    return AcceptanceDebugText::yearMonth(month);
}

template <typename Case> std::string describeCase(const Case& step) {
    std::string text =
        AcceptanceDebugText::qualified("ApplicationAcceptanceInteraction") + "." + std::string(Case::caseName);
    // A case without fields is written without parentheses. The key "_0" marks a field with no
    // label: keys "_0" and "toIndex" with the numbers 4 and 2 give "(4, toIndex: 2)".
    if constexpr (Case::keys.size() > 0) {
        text += "(";
        std::size_t index = 0;
        std::apply(
            [&](const auto&... field) {
                ((text += (index > 0 ? ", " : "") +
                          (Case::keys[index] == "_0" ? std::string() : std::string(Case::keys[index]) + ": ") +
                          describe(field),
                  ++index),
                 ...);
            },
            step.tie());
        text += ")";
    }
    return text;
}

// ---- JSON ----

template <typename Field> void requireEncodable(const Field& field, std::string_view caseName, std::string_view key) {
    // The JSON library writes NaN and infinity as null, which would not read back as a number, so
    // they are refused while encoding. Fields of other types pass without a check.
    if constexpr (std::is_floating_point_v<Field>) {
        if (!std::isfinite(field)) {
            throw std::invalid_argument("Unable to encode " + std::string(caseName) + ": " + std::string(key) +
                                        " is not a finite number");
        }
    }
}

// The comma fold runs from left to right, so each field is checked before it is stored and the
// index moves on only afterwards. A case without fields yields an empty object.
template <typename Case> nlohmann::json encodeCase(const Case& step) {
    nlohmann::json fields = nlohmann::json::object();
    std::size_t index = 0;
    std::apply(
        [&](const auto&... field) {
            ((requireEncodable(field, Case::caseName, Case::keys[index]),
              fields[std::string(Case::keys[index])] = field, ++index),
             ...);
        },
        step.tie());
    return Json::payloadCaseValue(Case::caseName, std::move(fields));
}

// Fills a default-made case through the references of tie(), converting each value to the type of
// its field. Only the case's own keys are looked up, so additional ones in the object go unnoticed
// here.
template <typename Case> Interaction decodeCase(const nlohmann::json& fields) {
    Case step;
    std::size_t index = 0;
    try {
        std::apply(
            [&](auto&... field) {
                ((field = Json::required<std::decay_t<decltype(field)>>(fields, Case::keys[index]), ++index), ...);
            },
            step.tie());
    } catch (const JsonDecodingError& error) {
        // Adds the case name to the error, as the same key can occur in several cases.
        throw error.inside(Case::caseName);
    }
    return step;
}

template <std::size_t... Index>
Interaction decodeNamed(std::string_view name, const nlohmann::json& fields, std::index_sequence<Index...>) {
    // The fold stops at the first alternative whose name matches, so only that one is decoded. The
    // name must be one from the table, because the result is taken out below without asking
    // whether it is set.
    std::optional<Interaction> decoded;
    (void)((std::variant_alternative_t<Index, Value>::caseName == name
                ? (decoded = decodeCase<std::variant_alternative_t<Index, Value>>(fields), true)
                : false) ||
           ...);
    return std::move(*decoded);
}

} // namespace

std::string_view ApplicationAcceptanceInteraction::caseName() const {
    return caseNames[value.index()];
}

std::string ApplicationAcceptanceInteraction::debugDescription() const {
    return std::visit([](const auto& step) { return describeCase(step); }, value);
}

std::vector<ApplicationAcceptanceInteraction> ApplicationAcceptanceInteraction::script(std::string_view text) {
    return Json::list<ApplicationAcceptanceInteraction>(Json::parse(text));
}

std::string ApplicationAcceptanceInteraction::scriptText(const std::vector<ApplicationAcceptanceInteraction>& script) {
    // The counterpart of script(): the launcher puts this text into the child's environment, hence
    // the compact form.
    return Json::compact(nlohmann::json(script));
}

void to_json(nlohmann::json& json, const ApplicationAcceptanceInteraction& interaction) {
    json = std::visit([](const auto& step) { return encodeCase(step); }, interaction.value);
}

void from_json(const nlohmann::json& json, ApplicationAcceptanceInteraction& interaction) {
    const auto [name, fields] = Json::payloadCase(json, caseNames);
    // Assigned only once decoding has succeeded, so a failure leaves the target as it was.
    interaction = decodeNamed(name, fields, std::make_index_sequence<caseCount>{});
}
