/*
 * Works out from the runtime's state which texts are on screen, as one flat list. visibleTexts
 * starts with the page switcher, lets appendPageTexts add at most one page body, and then adds the
 * confirmation, share preview, banner and telemetry layers, each on its own condition. The
 * statistics page and the date inspector have builders of their own, which the page body calls and
 * which can also be called alone. The runtime is only read. Because nothing is taken from the
 * views, a literal wording changed there has to be changed here too.
 */
#include "Acceptance/VisibleTexts.h"

#include "Runtime/ApplicationRuntime.h"
#include "Runtime/PrimaryPage.h"

#include <variant>

namespace {

// The same in both statistics modes, as are the rules below. Only the counting sentence and the
// empty text depend on the mode.
constexpr std::array<std::string_view, 3> statisticsTrackingLabels = {"Tracking days", "Tracking start",
                                                                      "Tracking end"};
constexpr std::array<std::string_view, 3> statisticsRuleTexts = {
    "Partial and complete records each count as one recorded day.",
    "Partial records count as 0.5; complete records count as 1.", "Days with partial records are shown separately."};

// The view points at a string literal, so it stays valid for the whole run. A mode other than
// monthly gets the all-time wording.
std::string_view statisticsCountingSentence(StatisticsMode mode) {
    return mode == StatisticsMode::monthly ? "Days are counted within the selected month, from tracking start through "
                                             "today or tracking end. Both the first and last day count."
                                           : "Days are counted from tracking start through today or tracking end. "
                                             "Both the first and last day count.";
}

std::string_view statisticsEmptyText(StatisticsMode mode) {
    return mode == StatisticsMode::monthly ? "No statistics for this month" : "No all-time statistics yet";
}

// Takes any range whose elements a std::string can be built from. Range insertion constructs each
// string in place, so string views work here, where push_back would refuse them because their
// conversion is explicit.
template <typename Texts> void append(std::vector<std::string>& texts, const Texts& more) {
    texts.insert(texts.end(), std::begin(more), std::end(more));
}

// The order of the tests decides which page counts as showing: settings come before statistics,
// and statistics before the selected page. Each branch returns, so the texts of a covered page
// never join the list.
void appendPageTexts(std::vector<std::string>& texts, const ApplicationRuntime& runtime,
                     const VisibleCalendarMonth& month) {
    if (runtime.isSettingsPresented()) {
        // The confirmation takes the place of the settings texts. visibleTexts adds the
        // confirmation's own texts after this returns.
        if (runtime.isHistoryClearingConfirmationPresented()) {
            return;
        }
        // The stated size must match the number of entries. One entry too few would still compile
        // and append an empty text; one too many would not compile. The same holds for the other
        // sized arrays here.
        append(texts, std::array<std::string_view, 6>{"Settings", AccessibilityLabels::closeSettings, "Clear history",
                                                      AccessibilityLabels::clearRecordsOnly,
                                                      AccessibilityLabels::clearAllData, "Cancel"});
        append(texts, runtime.productTelemetrySettingsVisibleTexts());
        return;
    }
    if (runtime.isStatisticsPresented()) {
        append(texts, statisticsVisibleTexts(runtime));
        return;
    }
    if (runtime.selectedPage() == PrimaryPage::calendar) {
        texts.emplace_back("Calendar");
        texts.push_back(month.monthTitle);
        append(texts,
               std::array<std::string_view, 7>{AccessibilityLabels::previousMonth, AccessibilityLabels::today,
                                               AccessibilityLabels::nextMonth, AccessibilityLabels::shareMonthImage,
                                               AccessibilityLabels::viewStatistics, AccessibilityLabels::openSettings,
                                               AccessibilityLabels::contactUs});
        append(texts, month.weekdayLabels);
        // Each day in the month value adds its full accessibility label, not just a day number.
        for (const auto& day : month.days) {
            texts.push_back(day.accessibilityLabel);
        }
        // Adds nothing while no inspector is open, since the builder then returns an empty list.
        append(texts, dateInspectorVisibleTexts(runtime));
        return;
    }
    // The activities page is the fallback: any selected page other than the calendar ends here.
    texts.emplace_back("Activities");
    const auto& presets = runtime.activityPresets();
    if (presets.empty()) {
        texts.emplace_back("No activities yet");
    }
    for (const auto& preset : presets) {
        texts.push_back(preset.name);
    }
    // Read on this page only, so a toast set while settings, statistics or the calendar shows is
    // not listed.
    if (const auto& toast = runtime.activityValidationToastMessage()) {
        texts.push_back(*toast);
    }
}

} // namespace

// Takes the mode and hasRows as arguments and needs no runtime, so the texts can also be produced
// for a state that is not on screen. With rows it adds seven texts (three labels, one sentence,
// three rules), without rows eight.
void appendStatisticsExplanation(std::vector<std::string>& texts, StatisticsMode mode, bool hasRows) {
    append(texts, statisticsTrackingLabels);
    texts.emplace_back(statisticsCountingSentence(mode));
    append(texts, statisticsRuleTexts);
    if (!hasRows) {
        texts.emplace_back(statisticsEmptyText(mode));
    }
}

// The layers after the page body do not exclude each other, so several can stand in one list.
// Their order here is fixed by the code and says nothing about which was opened first.
std::vector<std::string> visibleTexts(const ApplicationRuntime& runtime, const VisibleCalendarMonth& month,
                                      Instant instant) {
    // Both page names come first in each list, even while settings or statistics cover the page.
    std::vector<std::string> texts = {std::string(label(PrimaryPage::activity)),
                                      std::string(label(PrimaryPage::calendar))};
    appendPageTexts(texts, runtime, month);
    if (runtime.isHistoryClearingConfirmationPresented()) {
        const HistoryClearingScope scope = runtime.historyClearingScope();
        texts.emplace_back(confirmationTitle(scope));
        // The number of activity presets goes into the detail text, read from the recording's
        // snapshot at this moment.
        texts.push_back(confirmationDetail(
            scope, static_cast<std::int64_t>(runtime.recording().snapshot().activityPresets.size())));
        texts.emplace_back(scope == HistoryClearingScope::history ? "Clear records" : "Clear everything");
        texts.emplace_back("Cancel");
    }
    // Outside the confirmation's block, so a failure is listed even when the confirmation is no
    // longer presented.
    if (const auto& failure = runtime.historyClearingFailureFeedback()) {
        texts.push_back(*failure);
    }
    const auto& previewState = runtime.sharePreview().state();
    // Any state but Closed shows the preview's three fixed texts. A failed preview adds its two
    // error texts to them, which makes five.
    if (!std::holds_alternative<SharePreview::Closed>(previewState)) {
        append(texts, sharePreviewTexts);
    }
    if (std::holds_alternative<SharePreview::Failed>(previewState)) {
        append(texts, sharePreviewFailureTexts);
    }
    // Tested apart from the preview's state: the feedback is listed even when the preview is
    // closed.
    if (const auto exportFailure = runtime.shareImageFailureFeedback()) {
        texts.push_back(*exportFailure);
    }
    // Judged at the caller's instant, so that this text agrees with the milestoneBanner field the
    // caller reads for the same report.
    if (const auto banner = runtime.milestoneBanner(instant)) {
        append(texts, std::array{banner->summary, banner->shareActionLabel, banner->closeActionLabel});
    }
    if (const auto& failure = runtime.milestoneBannerFailureFeedback()) {
        texts.emplace_back("Milestone error");
        texts.push_back(*failure);
    }
    if (runtime.productTelemetryParticipation() == ProductTelemetryParticipation::undecided) {
        append(texts, std::array<std::string_view, 4>{"匿名使用改进", "参加前，请了解以下数据处理说明。",
                                                      AccessibilityLabels::joinProductTelemetry,
                                                      AccessibilityLabels::declineProductTelemetry});
        // The disclosure is listed only while the choice is still open, and follows the two choice
        // labels.
        if (const auto& disclosure = runtime.productTelemetryDisclosure()) {
            append(texts, disclosure->visibleTexts());
        }
    }
    // Not tied to the undecided state, so a failed choice is reported whatever the participation
    // is now.
    if (const auto& failure = runtime.productTelemetryChoiceFailureFeedback()) {
        texts.push_back(*failure);
    }
    return texts;
}

// Does not test whether statistics are presented; that is up to the caller. The order is heading,
// return label, both mode names, month chooser, explanation, rows and, last, the open picker.
std::vector<std::string> statisticsVisibleTexts(const ApplicationRuntime& runtime) {
    const StatisticsMode mode = runtime.selectedStatisticsMode();
    std::vector<std::string> texts = {std::string(AccessibilityLabels::statistics), runtime.statisticsReturnLabel(),
                                      std::string(label(StatisticsMode::monthly)),
                                      std::string(label(StatisticsMode::lifetime))};
    if (mode == StatisticsMode::monthly) {
        texts.emplace_back(AccessibilityLabels::chooseStatisticsMonth);
        texts.push_back(runtime.localizedMonthTitle(runtime.selectedStatisticsMonth()));
    }
    // Read once, so that the empty text and the loop below work from the same rows and cannot
    // contradict each other.
    const auto rows =
        mode == StatisticsMode::monthly ? runtime.monthlyStatisticsRows() : runtime.lifetimeStatisticsRows();
    appendStatisticsExplanation(texts, mode, !rows.empty());
    // A row adds five texts, or six when its series has ended, as "Ended" then follows the name.
    // The count of partial days is written as plain digits, and a zero is listed too.
    for (const auto& row : rows) {
        texts.push_back(row.activityName);
        if (row.isEnded) {
            texts.emplace_back("Ended");
        }
        texts.push_back(row.primaryPercentageText);
        texts.push_back(row.recordedDayFractionText);
        texts.push_back(row.degreeAdjustedPercentageText);
        texts.push_back(std::to_string(row.partialRecordedDayCount));
    }
    if (const auto picker = runtime.statisticsPicker()) {
        texts.emplace_back(AccessibilityLabels::statisticsMonthPicker);
        texts.push_back(picker->headerLabel);
        texts.emplace_back(AccessibilityLabels::today);
        // A month choice adds two texts, its label and its accessibility label, while a year
        // choice adds only its label.
        for (const auto& choice : picker->monthChoices) {
            texts.push_back(choice.label);
            texts.push_back(choice.accessibilityLabel);
        }
        for (const auto& choice : picker->yearChoices) {
            texts.push_back(choice.label);
        }
    }
    return texts;
}

std::vector<std::string> dateInspectorVisibleTexts(const ApplicationRuntime& runtime) {
    const auto inspector = runtime.dateInspector();
    if (!inspector) {
        return {};
    }
    std::vector<std::string> texts = {"Daily records", inspector->dateLabel,
                                      std::string(AccessibilityLabels::closeDailyRecords)};
    // With no rows, a hint and the way to the activities page stand in for them, and the loop
    // below adds nothing.
    if (inspector->rows.empty()) {
        append(texts, std::array<std::string_view, 2>{"No activities yet", AccessibilityLabels::goToActivities});
    }
    // A row adds its name and progress, then the availability text if there is one, then as many
    // action labels as it offers.
    for (const auto& row : inspector->rows) {
        texts.push_back(row.activityName);
        texts.push_back(row.progressAccessibilityValue);
        if (row.recordingAvailabilityText) {
            texts.push_back(*row.recordingAvailabilityText);
        }
        append(texts, row.actionLabels);
    }
    return texts;
}
