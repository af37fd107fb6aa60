#pragma once

#include "Core/CalendarDate.h"
#include "Platform/Uuid.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One live activity as views, the snapshot and the report see it. Texts compare by canonical equivalence.
struct VisibleActivityPreset {
    Uuid id;
    std::string name;
    std::string colorHex;
    // Position in the current list, from 0 without gaps.
    std::int64_t order = 0;
    // The stored sort order, shared with ended series on one scale.
    std::int64_t historicalOrder = 0;
    CalendarDate trackingStart;

    // Without a historical order the list position stands in for it.
    static VisibleActivityPreset make(const Uuid& id, std::string name, std::string colorHex, std::int64_t order,
                                      std::optional<std::int64_t> historicalOrder, const CalendarDate& trackingStart);

    bool operator==(const VisibleActivityPreset& other) const;
};

void to_json(nlohmann::json& json, const VisibleActivityPreset& preset);
void from_json(const nlohmann::json& json, VisibleActivityPreset& preset);

// The inline editor while it is open. Name and colour are the texts as typed, not yet normalised.
struct VisibleActivityPresetEditSession {
    // The edited activity's identifier, or a fresh one while a new activity is being made.
    Uuid id;
    std::optional<Uuid> activitySeriesID;
    std::string name;
    std::string colorHex;

    bool isNew() const { return !activitySeriesID.has_value(); }

    bool operator==(const VisibleActivityPresetEditSession& other) const;
};

void to_json(nlohmann::json& json, const VisibleActivityPresetEditSession& session);
void from_json(const nlohmann::json& json, VisibleActivityPresetEditSession& session);

// A deletion waiting for the person's confirmation.
struct VisibleActivityPresetDeletionConfirmation {
    Uuid activitySeriesID;
    std::string activityName;
    std::string message;

    bool operator==(const VisibleActivityPresetDeletionConfirmation& other) const;
};

void to_json(nlohmann::json& json, const VisibleActivityPresetDeletionConfirmation& confirmation);
void from_json(const nlohmann::json& json, VisibleActivityPresetDeletionConfirmation& confirmation);

// A refused change to the activity list; `feedback` is the message the person sees.
class ActivityPresetManagementError : public std::exception {
public:
    enum class Case { nameRequired, duplicateName, duplicateColor, invalidColor, presetNotFound, invalidOrder };

    explicit ActivityPresetManagementError(Case errorCase) : m_case(errorCase) {}

    static ActivityPresetManagementError nameRequired() { return ActivityPresetManagementError(Case::nameRequired); }
    static ActivityPresetManagementError duplicateName() { return ActivityPresetManagementError(Case::duplicateName); }
    static ActivityPresetManagementError duplicateColor() {
        return ActivityPresetManagementError(Case::duplicateColor);
    }
    static ActivityPresetManagementError invalidColor() { return ActivityPresetManagementError(Case::invalidColor); }
    static ActivityPresetManagementError presetNotFound() {
        return ActivityPresetManagementError(Case::presetNotFound);
    }
    static ActivityPresetManagementError invalidOrder() { return ActivityPresetManagementError(Case::invalidOrder); }

    Case errorCase() const { return m_case; }
    std::string_view feedback() const;
    const char* what() const noexcept override;

    bool operator==(const ActivityPresetManagementError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

template <> struct std::hash<ActivityPresetManagementError> {
    std::size_t operator()(const ActivityPresetManagementError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};

// The fixed colours offered for activities, already in normalised form.
struct ActivityPresetPalette {
    struct PaletteColor {
        std::string_view name;
        std::string_view hex;

        bool operator==(const PaletteColor&) const = default;
    };

    static constexpr std::array<PaletteColor, 7> colors{{
        {"Lavender", "#9B8ED0"},
        {"Amber", "#E4B96B"},
        {"Sage", "#B5CF71"},
        {"Mint", "#75BCA1"},
        {"Sky blue", "#76A8CC"},
        {"Navy", "#495C78"},
        {"Rose", "#C884A8"},
    }};

    // The colour offered to a new activity: the first palette colour no current activity wears (compared as
    // plain text), or the first palette colour when all are taken.
    static std::string proposedColorHex(const std::vector<VisibleActivityPreset>& presets);

    ActivityPresetPalette() = delete;
};

// The rules that turn typed texts into stored ones, and the reading of a stored activity row.
struct ActivityPresetValue {
    // Trims white space and line breaks at both ends, nothing else; throws nameRequired when nothing is left.
    static std::string normalizedName(std::string_view text);
    // One optional leading "#", then exactly six ASCII hexadecimal digits; returns "#" and the digits in upper
    // case. Throws invalidColor otherwise (no trimming, and no full-width digits: they would draw as black).
    static std::string normalizedColorHex(std::string_view text);

    // The tracking start of a stored row's five fields; an absent leap flag reads as false. No calendar is
    // consulted, so impossible days pass through.
    static CalendarDate trackingStartCalendarDate(std::optional<std::int64_t> era, std::int64_t year,
                                                  std::int64_t month, std::int64_t day,
                                                  std::optional<bool> isLeapMonth);
    // The visible value of a stored row: absent when the identifier is no UUID text (either letter case);
    // `order` and `historicalOrder` both take the sort order, which the snapshot renumbers.
    static std::optional<VisibleActivityPreset> visibleValue(std::string_view identifier, std::string name,
                                                             std::string colorHex, std::int64_t sortOrder,
                                                             const CalendarDate& trackingStart);

    ActivityPresetValue() = delete;
};
