/*
 * Gives the views and the code that looks for them one set of fixed strings, in two namespaces:
 * identifiers, which act as lookup keys, and labels, which are readable text. Several names, such
 * as settingsBackdrop, exist in both with different values, so they should be used with their
 * namespace; importing both would make those names ambiguous. Each constant is an inline constexpr
 * view of a literal, so it can be used from many source files and stays valid for the whole run.
 */
#pragma once

#include <string_view>

// The accessibility identifiers and labels the views set and the acceptance code and tests look for: a contract,
// written once here and used verbatim. Identifiers that carry a value (a day, a line, an activity) are built with
// the month and record values themselves.
namespace AccessibilityIdentifiers {

inline constexpr std::string_view mainWindow = "main";

inline constexpr std::string_view applicationRoot = "application-root";
inline constexpr std::string_view primaryShell = "primary-shell";
inline constexpr std::string_view statisticsRoot = "statistics-root";

// Also the beginning of the two identifiers below, so a search has to compare the whole string: a
// prefix search for it would find the banner, its share control and its close control.
inline constexpr std::string_view milestoneBanner = "milestone-banner";
inline constexpr std::string_view milestoneBannerShare = "milestone-banner:share";
inline constexpr std::string_view milestoneBannerClose = "milestone-banner:close";

// The calendar page.
inline constexpr std::string_view primaryTopBar = "primary-top-bar";
inline constexpr std::string_view primaryMonthContext = "primary-month-context";
inline constexpr std::string_view primaryPageSwitch = "primary-page-switch";
// The plural has no colon and is a key of its own. The shorter text "primary-action" would match
// it as well as the single actions below.
inline constexpr std::string_view primaryActions = "primary-actions";
inline constexpr std::string_view primaryContent = "primary-content";
// In the action identifiers the group comes first and the action follows the colon, the reverse of
// the constant's name: previousMonthAction is "primary-action:previous-month".
inline constexpr std::string_view previousMonthAction = "primary-action:previous-month";
inline constexpr std::string_view todayAction = "primary-action:today";
inline constexpr std::string_view nextMonthAction = "primary-action:next-month";
inline constexpr std::string_view statisticsAction = "primary-action:statistics";
inline constexpr std::string_view shareImageAction = "primary-action:share-image";
inline constexpr std::string_view settingsAction = "primary-action:settings";
inline constexpr std::string_view contactAction = "primary-action:contact";

// The modal layers, top first.
inline constexpr std::string_view telemetryParticipationBackdrop = "telemetry-participation-backdrop";
inline constexpr std::string_view settingsBackdrop = "settings-backdrop";
inline constexpr std::string_view settingsDialog = "settings-dialog";
// Separate keys from the settings pair above, so the two layers can be told apart when both are
// present.
inline constexpr std::string_view settingsConfirmationBackdrop = "settings-confirmation-backdrop";
inline constexpr std::string_view settingsConfirmationDialog = "settings-confirmation-dialog";
inline constexpr std::string_view sharePreviewBackdrop = "share-preview-backdrop";
inline constexpr std::string_view sharePreviewDialog = "share-preview-dialog";
inline constexpr std::string_view activityDeletionBackdrop = "activity-deletion-backdrop";
inline constexpr std::string_view activityDeletionDialog = "activity-deletion-dialog";
// The colon marks a choice within the deletion group, while the hyphenated forms above name the
// backdrop and the dialog.
inline constexpr std::string_view activityDeletionCancel = "activity-deletion:cancel";
inline constexpr std::string_view activityDeletionConfirm = "activity-deletion:confirm";
inline constexpr std::string_view dateInspectorBackdrop = "date-inspector-backdrop";
// Ends in "panel" where the other layers with a second part here end in "dialog", so it cannot be
// found by replacing "-backdrop" with "-dialog".
inline constexpr std::string_view dateInspectorPanel = "date-inspector-panel";

// The date inspector.
inline constexpr std::string_view dateRecordingSummary = "date-recording-summary";
inline constexpr std::string_view dateRecordingRate = "date-recording-rate";

// The activities page.
inline constexpr std::string_view activityScroll = "activity-scroll";
inline constexpr std::string_view activityValidationToast = "activity-validation-toast";
inline constexpr std::string_view activityEditOutsideTopBar = "activity-edit-outside:top-bar";
// Followed by the row's identifier as upper-case UUID text.
inline constexpr std::string_view activityRowPrefix = "activity-row:";
// Not a full identifier: the colon is already included and the value follows directly. As
// std::string_view has no operator+ in C++20, build a std::string from the prefix first and append
// to that.
inline constexpr std::string_view activityEditNamePrefix = "activity-edit-name:";

// Settings and clearing.
inline constexpr std::string_view settingsCancel = "settings-cancel";
inline constexpr std::string_view historyClearingHistoryOnly = "history-clearing:history-only";
inline constexpr std::string_view historyClearingAllData = "history-clearing:all-data";
// Distinct from "settings-cancel" and "activity-deletion:cancel", so a search for one cancel
// control cannot hit another.
inline constexpr std::string_view historyClearingCancel = "history-clearing:cancel";
inline constexpr std::string_view historyClearingConfirm = "history-clearing:confirm";
inline constexpr std::string_view telemetryParticipationJoin = "telemetry-participation:join";

} // namespace AccessibilityIdentifiers

namespace AccessibilityLabels {

inline constexpr std::string_view statistics = "Statistics";

inline constexpr std::string_view previousMonth = "Previous month";
inline constexpr std::string_view today = "Today";
// A longer explanation beside the short label "Today"; the two are not interchangeable in a
// lookup.
inline constexpr std::string_view todayHelp = "Go to the current month";
inline constexpr std::string_view nextMonth = "Next month";
inline constexpr std::string_view viewStatistics = "View statistics";
inline constexpr std::string_view shareMonthImage = "Share month image";
inline constexpr std::string_view openSettings = "Open settings";
inline constexpr std::string_view contactUs = "Contact us";

// The two texts share their beginning up to "change with", so a test for that part alone would
// match either state; compare the whole text.
inline constexpr std::string_view pagesChangeWithoutAnimation = "Pages and daily records change without animation";
inline constexpr std::string_view pagesChangeWithAnimation = "Pages and daily records change with animation";

// A day cell: the prefix, the day's own label, then the adjacent-month and today marks.
inline constexpr std::string_view datePrefix = "Date, ";
// The separators belong to the constants, so the pieces are joined with nothing between them: a
// day label L with both marks gives "Date, L, adjacent month, today".
inline constexpr std::string_view adjacentMonthSuffix = ", adjacent month";
inline constexpr std::string_view todaySuffix = ", today";

// Not ASCII, so size() counts bytes rather than characters: the ten characters take 30 bytes in
// UTF-8.
inline constexpr std::string_view telemetryParticipationBackdrop = "匿名使用改进选择背景";
inline constexpr std::string_view settingsBackdrop = "Settings backdrop";
// The wording does not follow the identifier: "settings-confirmation-backdrop" is labelled as
// clearing data, and "date-inspector-backdrop" as daily records. Neither string can be derived
// from the other, so a change to one leaves the other as it is.
inline constexpr std::string_view settingsConfirmationBackdrop = "Clear data confirmation backdrop";
inline constexpr std::string_view sharePreviewBackdrop = "Image preview backdrop";
inline constexpr std::string_view activityDeletionBackdrop = "Delete activity confirmation backdrop";
inline constexpr std::string_view dateInspectorBackdrop = "Daily records backdrop";

// Names the action of closing, which keeps it distinct from the label of the backdrop for the same
// preview.
inline constexpr std::string_view closeImagePreview = "Close image preview";
inline constexpr std::string_view closeSettings = "Close settings";

} // namespace AccessibilityLabels
