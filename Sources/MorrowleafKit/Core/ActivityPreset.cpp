#include "Core/ActivityPreset.h"

#include "Platform/Json.h"
#include "Platform/Text.h"

#include <algorithm>

VisibleActivityPreset VisibleActivityPreset::make(const Uuid& id, std::string name, std::string colorHex,
                                                  std::int64_t order, std::optional<std::int64_t> historicalOrder,
                                                  const CalendarDate& trackingStart) {
    return VisibleActivityPreset{
        id, std::move(name), std::move(colorHex), order, historicalOrder.value_or(order), trackingStart};
}

bool VisibleActivityPreset::operator==(const VisibleActivityPreset& other) const {
    return id == other.id && Text::canonicallyEqual(name, other.name) &&
           Text::canonicallyEqual(colorHex, other.colorHex) && order == other.order &&
           historicalOrder == other.historicalOrder && trackingStart == other.trackingStart;
}

void to_json(nlohmann::json& json, const VisibleActivityPreset& preset) {
    json = {{"id", preset.id},
            {"name", preset.name},
            {"colorHex", preset.colorHex},
            {"order", preset.order},
            {"historicalOrder", preset.historicalOrder},
            {"trackingStart", preset.trackingStart}};
}

void from_json(const nlohmann::json& json, VisibleActivityPreset& preset) {
    preset.id = Json::required<Uuid>(json, "id");
    preset.name = Json::required<std::string>(json, "name");
    preset.colorHex = Json::required<std::string>(json, "colorHex");
    preset.order = Json::required<std::int64_t>(json, "order");
    preset.historicalOrder = Json::required<std::int64_t>(json, "historicalOrder");
    preset.trackingStart = Json::required<CalendarDate>(json, "trackingStart");
}

bool VisibleActivityPresetEditSession::operator==(const VisibleActivityPresetEditSession& other) const {
    return id == other.id && activitySeriesID == other.activitySeriesID && Text::canonicallyEqual(name, other.name) &&
           Text::canonicallyEqual(colorHex, other.colorHex);
}

void to_json(nlohmann::json& json, const VisibleActivityPresetEditSession& session) {
    json = {{"id", session.id}, {"name", session.name}, {"colorHex", session.colorHex}};
    Json::putOptional(json, "activitySeriesID", session.activitySeriesID);
}

void from_json(const nlohmann::json& json, VisibleActivityPresetEditSession& session) {
    session.id = Json::required<Uuid>(json, "id");
    session.activitySeriesID = Json::optional<Uuid>(json, "activitySeriesID");
    session.name = Json::required<std::string>(json, "name");
    session.colorHex = Json::required<std::string>(json, "colorHex");
}

bool VisibleActivityPresetDeletionConfirmation::operator==(
    const VisibleActivityPresetDeletionConfirmation& other) const {
    return activitySeriesID == other.activitySeriesID && Text::canonicallyEqual(activityName, other.activityName) &&
           Text::canonicallyEqual(message, other.message);
}

void to_json(nlohmann::json& json, const VisibleActivityPresetDeletionConfirmation& confirmation) {
    json = {{"activitySeriesID", confirmation.activitySeriesID},
            {"activityName", confirmation.activityName},
            {"message", confirmation.message}};
}

void from_json(const nlohmann::json& json, VisibleActivityPresetDeletionConfirmation& confirmation) {
    confirmation.activitySeriesID = Json::required<Uuid>(json, "activitySeriesID");
    confirmation.activityName = Json::required<std::string>(json, "activityName");
    confirmation.message = Json::required<std::string>(json, "message");
}

std::string_view ActivityPresetManagementError::feedback() const {
    switch (m_case) {
    case Case::nameRequired:
        return "Enter an activity name";
    case Case::duplicateName:
        return "This activity name is already in use";
    case Case::duplicateColor:
        return "This color is already in use";
    case Case::invalidColor:
        return "Choose a valid color";
    case Case::presetNotFound:
        return "Activity not found";
    case Case::invalidOrder:
        return "Unable to move the activity to this position";
    }
    return {};
}

const char* ActivityPresetManagementError::what() const noexcept {
    switch (m_case) {
    case Case::nameRequired:
        return "ActivityPresetManagementError.nameRequired";
    case Case::duplicateName:
        return "ActivityPresetManagementError.duplicateName";
    case Case::duplicateColor:
        return "ActivityPresetManagementError.duplicateColor";
    case Case::invalidColor:
        return "ActivityPresetManagementError.invalidColor";
    case Case::presetNotFound:
        return "ActivityPresetManagementError.presetNotFound";
    case Case::invalidOrder:
        return "ActivityPresetManagementError.invalidOrder";
    }
    return "ActivityPresetManagementError";
}

std::string ActivityPresetPalette::proposedColorHex(const std::vector<VisibleActivityPreset>& presets) {
    for (const auto& color : colors) {
        const bool taken = std::any_of(presets.begin(), presets.end(), [&](const VisibleActivityPreset& preset) {
            return preset.colorHex == color.hex;
        });
        if (!taken) {
            return std::string(color.hex);
        }
    }
    return std::string(colors.front().hex);
}

std::string ActivityPresetValue::normalizedName(std::string_view text) {
    std::string trimmed = Text::trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        throw ActivityPresetManagementError::nameRequired();
    }
    return trimmed;
}

std::string ActivityPresetValue::normalizedColorHex(std::string_view text) {
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
    }
    if (text.size() != 6) {
        throw ActivityPresetManagementError::invalidColor();
    }
    std::string result = "#";
    for (const char character : text) {
        if (character >= '0' && character <= '9') {
            result.push_back(character);
        } else if (character >= 'A' && character <= 'F') {
            result.push_back(character);
        } else if (character >= 'a' && character <= 'f') {
            result.push_back(static_cast<char>(character - 'a' + 'A'));
        } else {
            throw ActivityPresetManagementError::invalidColor();
        }
    }
    return result;
}

CalendarDate ActivityPresetValue::trackingStartCalendarDate(std::optional<std::int64_t> era, std::int64_t year,
                                                            std::int64_t month, std::int64_t day,
                                                            std::optional<bool> isLeapMonth) {
    return CalendarDate::make(year, month, day, era, isLeapMonth.value_or(false));
}

std::optional<VisibleActivityPreset> ActivityPresetValue::visibleValue(std::string_view identifier, std::string name,
                                                                       std::string colorHex, std::int64_t sortOrder,
                                                                       const CalendarDate& trackingStart) {
    const auto id = Uuid::fromString(identifier);
    if (!id) {
        return std::nullopt;
    }
    return VisibleActivityPreset::make(*id, std::move(name), std::move(colorHex), sortOrder, sortOrder, trackingStart);
}
