#pragma once

#include "Core/ActivityRecord.h"
#include "Core/CalendarDate.h"

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

// One step of an acceptance script, carried out by the running application against its own interface.
//
// JSON: an object with exactly one key, the case name, holding an object with the case's fields; a field without a
// label is written under "_0", a case without fields as {}. Reading ignores keys that name no case and, inside the
// case's object, keys that name no field; no case key or two of them fail with "Invalid number of keys found,
// expected one.". A script is an array of such objects.
struct ApplicationAcceptanceInteraction {
    // Activates the control that carries the label.
    struct ActivateControl {
        static constexpr std::string_view caseName = "activateControl";
        static constexpr std::array<std::string_view, 1> keys = {"label"};
        std::string label;
        auto tie() { return std::tie(label); }
        auto tie() const { return std::tie(label); }
        bool operator==(const ActivateControl&) const = default;
    };

    // Activates the date's day cell.
    struct ActivateCalendarDate {
        static constexpr std::string_view caseName = "activateCalendarDate";
        static constexpr std::array<std::string_view, 1> keys = {"_0"};
        CalendarDate date;
        auto tie() { return std::tie(date); }
        auto tie() const { return std::tie(date); }
        bool operator==(const ActivateCalendarDate&) const = default;
    };

    // Shows the month on the calendar page.
    struct SelectCalendarMonth {
        static constexpr std::string_view caseName = "selectCalendarMonth";
        static constexpr std::array<std::string_view, 1> keys = {"_0"};
        YearMonth month;
        auto tie() { return std::tie(month); }
        auto tie() const { return std::tie(month); }
        bool operator==(const SelectCalendarMonth&) const = default;
    };

    // Chooses the month of the monthly statistics.
    struct SelectStatisticsMonth {
        static constexpr std::string_view caseName = "selectStatisticsMonth";
        static constexpr std::array<std::string_view, 1> keys = {"_0"};
        YearMonth month;
        auto tie() { return std::tie(month); }
        auto tie() const { return std::tie(month); }
        bool operator==(const SelectStatisticsMonth&) const = default;
    };

    struct CreateActivityPreset {
        static constexpr std::string_view caseName = "createActivityPreset";
        static constexpr std::array<std::string_view, 2> keys = {"name", "colorHex"};
        std::string name;
        std::string colorHex;
        auto tie() { return std::tie(name, colorHex); }
        auto tie() const { return std::tie(name, colorHex); }
        bool operator==(const CreateActivityPreset&) const = default;
    };

    struct RenameActivityPreset {
        static constexpr std::string_view caseName = "renameActivityPreset";
        static constexpr std::array<std::string_view, 2> keys = {"currentName", "newName"};
        std::string currentName;
        std::string newName;
        auto tie() { return std::tie(currentName, newName); }
        auto tie() const { return std::tie(currentName, newName); }
        bool operator==(const RenameActivityPreset&) const = default;
    };

    struct RecolorActivityPreset {
        static constexpr std::string_view caseName = "recolorActivityPreset";
        static constexpr std::array<std::string_view, 2> keys = {"name", "colorHex"};
        std::string name;
        std::string colorHex;
        auto tie() { return std::tie(name, colorHex); }
        auto tie() const { return std::tie(name, colorHex); }
        bool operator==(const RecolorActivityPreset&) const = default;
    };

    // Enters a name and colour in the activity's editor without submitting them.
    struct StageActivityPresetEdit {
        static constexpr std::string_view caseName = "stageActivityPresetEdit";
        static constexpr std::array<std::string_view, 3> keys = {"currentName", "newName", "colorHex"};
        std::string currentName;
        std::string newName;
        std::string colorHex;
        auto tie() { return std::tie(currentName, newName, colorHex); }
        auto tie() const { return std::tie(currentName, newName, colorHex); }
        bool operator==(const StageActivityPresetEdit&) const = default;
    };

    // Moves the activity to this place of the list, 0 being the first.
    struct MoveActivityPreset {
        static constexpr std::string_view caseName = "moveActivityPreset";
        static constexpr std::array<std::string_view, 2> keys = {"name", "toIndex"};
        std::string name;
        std::int64_t toIndex = 0;
        auto tie() { return std::tie(name, toIndex); }
        auto tie() const { return std::tie(name, toIndex); }
        bool operator==(const MoveActivityPreset&) const = default;
    };

    struct RequestActivityPresetDeletion {
        static constexpr std::string_view caseName = "requestActivityPresetDeletion";
        static constexpr std::array<std::string_view, 1> keys = {"activityName"};
        std::string activityName;
        auto tie() { return std::tie(activityName); }
        auto tie() const { return std::tie(activityName); }
        bool operator==(const RequestActivityPresetDeletion&) const = default;
    };

    struct ConfirmActivityPresetDeletion {
        static constexpr std::string_view caseName = "confirmActivityPresetDeletion";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const ConfirmActivityPresetDeletion&) const = default;
    };

    struct VerifyHistoryClearingConfirmation {
        static constexpr std::string_view caseName = "verifyHistoryClearingConfirmation";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const VerifyHistoryClearingConfirmation&) const = default;
    };

    struct ClearHistoryThroughSettings {
        static constexpr std::string_view caseName = "clearHistoryThroughSettings";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const ClearHistoryThroughSettings&) const = default;
    };

    struct ClearAllDataThroughSettings {
        static constexpr std::string_view caseName = "clearAllDataThroughSettings";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const ClearAllDataThroughSettings&) const = default;
    };

    // Records the activity on the inspected day.
    struct SetCompletionLevel {
        static constexpr std::string_view caseName = "setCompletionLevel";
        static constexpr std::array<std::string_view, 2> keys = {"activityName", "completionLevel"};
        std::string activityName;
        CompletionLevel completionLevel = CompletionLevel::complete;
        auto tie() { return std::tie(activityName, completionLevel); }
        auto tie() const { return std::tie(activityName, completionLevel); }
        bool operator==(const SetCompletionLevel&) const = default;
    };

    struct ClearActivityRecord {
        static constexpr std::string_view caseName = "clearActivityRecord";
        static constexpr std::array<std::string_view, 1> keys = {"activityName"};
        std::string activityName;
        auto tie() { return std::tie(activityName); }
        auto tie() const { return std::tie(activityName); }
        bool operator==(const ClearActivityRecord&) const = default;
    };

    // The main window's content size in points.
    struct ResizeWindow {
        static constexpr std::string_view caseName = "resizeWindow";
        static constexpr std::array<std::string_view, 2> keys = {"width", "height"};
        double width = 0;
        double height = 0;
        auto tie() { return std::tie(width, height); }
        auto tie() const { return std::tie(width, height); }
        bool operator==(const ResizeWindow&) const = default;
    };

    // Opens the date and checks whether the inspector slides in.
    struct VerifyDateInspectorTransition {
        static constexpr std::string_view caseName = "verifyDateInspectorTransition";
        static constexpr std::array<std::string_view, 2> keys = {"date", "expectsMovement"};
        CalendarDate date;
        bool expectsMovement = false;
        auto tie() { return std::tie(date, expectsMovement); }
        auto tie() const { return std::tie(date, expectsMovement); }
        bool operator==(const VerifyDateInspectorTransition&) const = default;
    };

    struct VerifyStatisticsTransition {
        static constexpr std::string_view caseName = "verifyStatisticsTransition";
        static constexpr std::array<std::string_view, 1> keys = {"expectsMovement"};
        bool expectsMovement = false;
        auto tie() { return std::tie(expectsMovement); }
        auto tie() const { return std::tie(expectsMovement); }
        bool operator==(const VerifyStatisticsTransition&) const = default;
    };

    struct VerifyStatisticsPageScrolling {
        static constexpr std::string_view caseName = "verifyStatisticsPageScrolling";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const VerifyStatisticsPageScrolling&) const = default;
    };

    struct VerifyStatisticsPickerPaddedTargets {
        static constexpr std::string_view caseName = "verifyStatisticsPickerPaddedTargets";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const VerifyStatisticsPickerPaddedTargets&) const = default;
    };

    struct VerifyActivityEditScrolling {
        static constexpr std::string_view caseName = "verifyActivityEditScrolling";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const VerifyActivityEditScrolling&) const = default;
    };

    struct VerifyActivityToastExpiryAndRetrigger {
        static constexpr std::string_view caseName = "verifyActivityToastExpiryAndRetrigger";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const VerifyActivityToastExpiryAndRetrigger&) const = default;
    };

    // The number of native colour wells in the main window.
    struct VerifyActivityColorWellCount {
        static constexpr std::string_view caseName = "verifyActivityColorWellCount";
        static constexpr std::array<std::string_view, 1> keys = {"_0"};
        std::int64_t count = 0;
        auto tie() { return std::tie(count); }
        auto tie() const { return std::tie(count); }
        bool operator==(const VerifyActivityColorWellCount&) const = default;
    };

    struct VerifyKeyboardFocus {
        static constexpr std::string_view caseName = "verifyKeyboardFocus";
        static constexpr std::array<std::string_view, 1> keys = {"labels"};
        std::vector<std::string> labels;
        auto tie() { return std::tie(labels); }
        auto tie() const { return std::tie(labels); }
        bool operator==(const VerifyKeyboardFocus&) const = default;
    };

    struct VerifyFocusedControl {
        static constexpr std::string_view caseName = "verifyFocusedControl";
        static constexpr std::array<std::string_view, 1> keys = {"label"};
        std::string label;
        auto tie() { return std::tie(label); }
        auto tie() const { return std::tie(label); }
        bool operator==(const VerifyFocusedControl&) const = default;
    };

    struct VerifyDisabledControls {
        static constexpr std::string_view caseName = "verifyDisabledControls";
        static constexpr std::array<std::string_view, 1> keys = {"labels"};
        std::vector<std::string> labels;
        auto tie() { return std::tie(labels); }
        auto tie() const { return std::tie(labels); }
        bool operator==(const VerifyDisabledControls&) const = default;
    };

    struct VerifyNoHelp {
        static constexpr std::string_view caseName = "verifyNoHelp";
        static constexpr std::array<std::string_view, 1> keys = {"identifier"};
        std::string identifier;
        auto tie() { return std::tie(identifier); }
        auto tie() const { return std::tie(identifier); }
        bool operator==(const VerifyNoHelp&) const = default;
    };

    struct ClickBackdrop {
        static constexpr std::string_view caseName = "clickBackdrop";
        static constexpr std::array<std::string_view, 1> keys = {"identifier"};
        std::string identifier;
        auto tie() { return std::tie(identifier); }
        auto tie() const { return std::tie(identifier); }
        bool operator==(const ClickBackdrop&) const = default;
    };

    struct PressEscape {
        static constexpr std::string_view caseName = "pressEscape";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const PressEscape&) const = default;
    };

    struct SaveSharePNG {
        static constexpr std::string_view caseName = "saveSharePNG";
        static constexpr std::array<std::string_view, 1> keys = {"fileName"};
        std::string fileName;
        auto tie() { return std::tie(fileName); }
        auto tie() const { return std::tie(fileName); }
        bool operator==(const SaveSharePNG&) const = default;
    };

    struct CancelSharePNG {
        static constexpr std::string_view caseName = "cancelSharePNG";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const CancelSharePNG&) const = default;
    };

    struct FailSharePNG {
        static constexpr std::string_view caseName = "failSharePNG";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const FailSharePNG&) const = default;
    };

    // Closes the main window and brings it back as reopening from the Dock does.
    struct RestoreMainWindowFromDock {
        static constexpr std::string_view caseName = "restoreMainWindowFromDock";
        static constexpr std::array<std::string_view, 0> keys = {};
        auto tie() { return std::tie(); }
        auto tie() const { return std::tie(); }
        bool operator==(const RestoreMainWindowFromDock&) const = default;
    };

    using Value =
        std::variant<ActivateControl, ActivateCalendarDate, SelectCalendarMonth, SelectStatisticsMonth,
                     CreateActivityPreset, RenameActivityPreset, RecolorActivityPreset, StageActivityPresetEdit,
                     MoveActivityPreset, RequestActivityPresetDeletion, ConfirmActivityPresetDeletion,
                     VerifyHistoryClearingConfirmation, ClearHistoryThroughSettings, ClearAllDataThroughSettings,
                     SetCompletionLevel, ClearActivityRecord, ResizeWindow, VerifyDateInspectorTransition,
                     VerifyStatisticsTransition, VerifyStatisticsPageScrolling, VerifyStatisticsPickerPaddedTargets,
                     VerifyActivityEditScrolling, VerifyActivityToastExpiryAndRetrigger, VerifyActivityColorWellCount,
                     VerifyKeyboardFocus, VerifyFocusedControl, VerifyDisabledControls, VerifyNoHelp, ClickBackdrop,
                     PressEscape, SaveSharePNG, CancelSharePNG, FailSharePNG, RestoreMainWindowFromDock>;

    Value value;

    ApplicationAcceptanceInteraction() = default;
    template <typename Case>
    requires std::is_constructible_v<Value, Case&&> ApplicationAcceptanceInteraction(Case&& step)
        : value(std::forward<Case>(step)) {}

    std::string_view caseName() const;
    // "MorrowleafKit.ApplicationAcceptanceInteraction." and the case, its fields in parentheses with their labels
    // (none for "_0"): texts quoted, lists in brackets.
    std::string debugDescription() const;

    // A script as the launcher passes it: a compact JSON array. Throws JsonDecodingError for a text that is not
    // JSON, not an array or holds a step that does not decode; no partial script is returned.
    static std::vector<ApplicationAcceptanceInteraction> script(std::string_view text);
    // Throws std::invalid_argument for a width or height that is not a finite number.
    static std::string scriptText(const std::vector<ApplicationAcceptanceInteraction>& script);

    bool operator==(const ApplicationAcceptanceInteraction&) const = default;
};

// Throws std::invalid_argument for a width or height that is not a finite number.
void to_json(nlohmann::json& json, const ApplicationAcceptanceInteraction& interaction);
void from_json(const nlohmann::json& json, ApplicationAcceptanceInteraction& interaction);
