/*
 * Tests how the runtime opens and closes its settings and how it erases stored data. A clearing
 * takes two steps: requestHistoryClearing sets the scope and shows a confirmation, and
 * confirmHistoryClearing then erases what that scope covers. The clearing tests fill a store
 * through seeded(), build a runtime over the same configuration and compare what the runtime
 * reports with what the store holds. Today is 10 March 2026 here, which decides both the restarted
 * tracking date and the month shown after a full reset.
 */
#include "Support/RuntimeTestSupport.h"

namespace {

class ApplicationRuntimeSettingsTests : public RuntimeTest {
protected:
    // Activities 1 and 2 tracked from January, both recorded on 2 and 3 March, activity 3 deleted with a record on
    // 1 March, and a milestone recognised an hour ago.
    ApplicationConfiguration seeded() {
        const auto config = withMilestones(configuration());
        seed(config, [&](LocalPersistence& store) {
            for (int number = 1; number <= 3; ++number) {
                addActivity(store, number, gregorianDay(2026, 1, 1));
            }
            for (int day = 2; day <= 3; ++day) {
                record(store, 1, gregorianDay(2026, 3, day));
                record(store, 2, gregorianDay(2026, 3, day), CompletionLevel::partial);
            }
            // Recorded before the deletion, so that the deleted activity leaves history behind.
            // The runtime then reports 4 live records (2 activities on 2 days) and 1 history
            // snapshot, and the March calendar shows 5 lines.
            record(store, 3, gregorianDay(2026, 3, 1));
            store.deleteActivityPreset(testID(3), 2, gregorianDay(2026, 3, 5), std::nullopt);
            store.replaceMilestoneRecognition(PersistedMilestoneRecognition{1, now.addingSeconds(-3600), false});
        });
        return config;
    }
};

// Adds up the lines of the days in the grid without asking whether a day belongs to the month, so
// a line on a neighbouring month's day would count too.
std::size_t lineCount(const VisibleCalendarMonth& month) {
    std::size_t lines = 0;
    for (const auto& day : month.days) {
        lines += day.activityLines.size();
    }
    return lines;
}

// With the confirmation up, dismissTopSettingsLayer takes away that layer alone, and a second call
// closes settings. The scope is held apart from the confirmation's visibility, so it can still be
// read after a cancel.
TEST_F(ApplicationRuntimeSettingsTests, SettingsAndItsConfirmationCloseOneLayerAtATime) {
    const auto runtime = makeRuntime(configuration());
    runtime->showSettings();
    EXPECT_TRUE(runtime->isSettingsPresented());
    EXPECT_EQ(runtime->presentedMainContent(), "Settings");

    runtime->requestHistoryClearing(HistoryClearingScope::all);
    EXPECT_EQ(runtime->historyClearingScope(), HistoryClearingScope::all);
    EXPECT_TRUE(runtime->isHistoryClearingConfirmationPresented());
    runtime->dismissTopSettingsLayer();
    EXPECT_FALSE(runtime->isHistoryClearingConfirmationPresented());
    EXPECT_TRUE(runtime->isSettingsPresented());
    runtime->dismissTopSettingsLayer();
    EXPECT_FALSE(runtime->isSettingsPresented());

    // Cancelling keeps settings open and the scope as chosen; dismissing closes both layers at once.
    runtime->showSettings();
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    runtime->cancelHistoryClearing();
    EXPECT_TRUE(runtime->isSettingsPresented());
    EXPECT_EQ(runtime->historyClearingScope(), HistoryClearingScope::history);
    // Asked again so that both layers are up when dismissSettings is called.
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    runtime->dismissSettings();
    EXPECT_FALSE(runtime->isSettingsPresented() || runtime->isHistoryClearingConfirmationPresented());

    // Settings are refused while an activity is being edited.
    runtime->select(PrimaryPage::activity);
    // The open creation session makes the following showSettings do nothing. It does not throw, so
    // a caller learns of the refusal from isSettingsPresented.
    runtime->beginActivityPresetCreation();
    runtime->showSettings();
    EXPECT_FALSE(runtime->isSettingsPresented());
}

// Open settings are not enough for a clearing: the three calls tried here need the confirmation to
// be showing. The refusal reaches the caller as an error and sets no failure text, unlike a save
// that fails.
TEST_F(ApplicationRuntimeSettingsTests, ClearingWithoutTheConfirmationShownChangesNothing) {
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    // Taken once the runtime is built, so that nothing written while building it counts as a
    // change made by the clearing.
    const auto before = storeDump(storePath());
    runtime->showSettings();
    for (const auto& clear :
         std::vector<std::function<void()>>{[&] { runtime->clearHistory(); }, [&] { runtime->clearAllData(); },
                                            [&] { runtime->confirmHistoryClearing(); }}) {
        // The calls run in turn on one runtime, so a refusal must not leave state behind that lets
        // the next call through.
        EXPECT_EQ(failure<HistoryClearingError>(clear), HistoryClearingError::Case::confirmationNotPresented);
    }
    EXPECT_EQ(storeDump(storePath()), before);
    EXPECT_EQ(runtime->activityRecords().size(), 4u);
    EXPECT_TRUE(runtime->isSettingsPresented());
    EXPECT_EQ(runtime->historyClearingFailureFeedback(), std::nullopt);
}

TEST_F(ApplicationRuntimeSettingsTests, ClearingHistoryKeepsTheActivitiesWithTrackingRestartingToday) {
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    // Both selections are moved off today's values, so the checks further down can tell a kept
    // selection from a reset one.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 2));
    runtime->selectStatisticsMonth({std::nullopt, 2026, 2, false});
    // Four live records plus the deleted activity's line on 1 March make 5. Without this check,
    // the 0 expected after the clearing could also come from a calendar that was empty all along.
    ASSERT_EQ(lineCount(runtime->calendarMonth()), 5u);
    const auto presets = runtime->activityPresets();

    runtime->showSettings();
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    runtime->confirmHistoryClearing();

    // Stops the test on a wrong size, because the loop indexes the new list by the old one's
    // positions. Comparing by position also pins the order of the activities.
    ASSERT_EQ(runtime->activityPresets().size(), 2u);
    for (std::size_t index = 0; index < presets.size(); ++index) {
        EXPECT_EQ(runtime->activityPresets()[index].id, presets[index].id);
        EXPECT_EQ(runtime->activityPresets()[index].name, presets[index].name);
        EXPECT_EQ(runtime->activityPresets()[index].trackingStart, gregorianDay(2026, 3, 10));
    }
    EXPECT_TRUE(runtime->activityRecords().empty());
    EXPECT_TRUE(runtime->endedActivitySeries().empty());
    EXPECT_TRUE(runtime->historySnapshots().empty());
    EXPECT_EQ(lineCount(runtime->calendarMonth()), 0u);
    EXPECT_EQ(runtime->recordingDayTotal(), 0);
    EXPECT_EQ(runtime->milestoneRecognition(now), std::nullopt);
    // Read from the store as well as from the runtime, so a recognition dropped in memory alone
    // would be noticed.
    EXPECT_EQ(storedMilestone(config), std::nullopt);
    EXPECT_FALSE(runtime->isSettingsPresented() || runtime->isHistoryClearingConfirmationPresented());
    // The page, the months and the open date stay.
    EXPECT_EQ(runtime->selectedPage(), PrimaryPage::calendar);
    EXPECT_EQ(runtime->selectedCalendarDate(), gregorianDay(2026, 3, 2));
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 2, false}));

    // Tracking restarts today: earlier days are no longer recordable.
    EXPECT_EQ(
        failure<ActivityRecordingError>([&] { runtime->setCompletionLevel(CompletionLevel::complete, testID(1)); }),
        ActivityRecordingError::Case::dateNotRecordable);
}

// showSettings is not called here, since a clearing needs the confirmation and not open settings.
// The setup moves pages, picker, editor and messages off the values a reset gives, so a piece the
// reset forgets makes a check fail.
TEST_F(ApplicationRuntimeSettingsTests, ClearingAllDataLeavesTheCalendarOfTodaysMonthWithNothingOpen) {
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    // Statistics open in all-time mode from the activities page, on another month, with a deletion asked for, an
    // editor open and a message shown.
    runtime->selectCalendarMonth({std::nullopt, 2025, 11, false});
    runtime->select(PrimaryPage::activity);
    runtime->showStatistics();
    runtime->showStatisticsPicker();
    runtime->moveStatisticsPicker(-1);
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    runtime->requestActivityPresetDeletion(testID(2));
    runtime->beginActivityPresetEditing(testID(1));
    // The refused rename is wanted for its side effect: it leaves the validation text and toast
    // that the reset has to remove.
    EXPECT_ANY_THROW(runtime->renameActivityPreset(testID(1), "activity 2"));
    runtime->presentMilestoneBannerFailure();
    ASSERT_EQ(runtime->presentedMainContent(), "Statistics");

    // Kept because the reset must hand out a new toast ID as well as remove the message.
    const Uuid toast = runtime->activityValidationToastID();
    runtime->requestHistoryClearing(HistoryClearingScope::all);
    runtime->confirmHistoryClearing();

    EXPECT_TRUE(runtime->activityPresets().empty());
    EXPECT_TRUE(runtime->activityRecords().empty());
    EXPECT_TRUE(runtime->endedActivitySeries().empty());
    EXPECT_TRUE(runtime->historySnapshots().empty());
    EXPECT_EQ(storedMilestone(config), std::nullopt);
    EXPECT_EQ(runtime->milestoneRecognition(now), std::nullopt);

    // The calendar was left on November 2025, and both it and the statistics have to come back to
    // the month of today.
    const YearMonth march{std::nullopt, 2026, 3, false};
    EXPECT_EQ(runtime->presentedMainContent(), "Calendar");
    EXPECT_EQ(runtime->selectedMonth(), march);
    EXPECT_FALSE(runtime->isStatisticsPresented() || runtime->isStatisticsPickerPresented());
    EXPECT_EQ(runtime->statisticsOrigin(), std::nullopt);
    EXPECT_EQ(runtime->selectedStatisticsMode(), StatisticsMode::monthly);
    EXPECT_EQ(runtime->selectedStatisticsMonth(), march);
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::month);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2026);
    EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), 2020);
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    EXPECT_FALSE(runtime->isSettingsPresented() || runtime->isHistoryClearingConfirmationPresented());
    EXPECT_EQ(runtime->activityPresetEditSession(), std::nullopt);
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), std::nullopt);
    EXPECT_EQ(runtime->activityValidationFeedback(), std::nullopt);
    EXPECT_EQ(runtime->activityValidationToastMessage(), std::nullopt);
    EXPECT_NE(runtime->activityValidationToastID(), toast);
    EXPECT_EQ(runtime->historyClearingFailureFeedback(), std::nullopt);
    // Not part of the reset.
    EXPECT_EQ(runtime->historyClearingScope(), HistoryClearingScope::all);
    EXPECT_EQ(runtime->milestoneBannerFailureFeedback(), runtime->milestoneBannerFailureText);

    // The calendar starts afresh.
    runtime->select(PrimaryPage::activity);
    // Creation must work straight after the reset, with no leftover editor or deletion request in
    // its way. A count of 1 also shows that saving brings no seeded activity back.
    runtime->createActivityPreset("Activity 1", "#100001");
    EXPECT_EQ(runtime->activityPresets().size(), 1u);
}

// Both scopes run over one seeded store, which works because the first failed attempt leaves it as
// it was. A new runtime per scope starts without the previous failure text.
TEST_F(ApplicationRuntimeSettingsTests, AFailedClearingShowsItsTextAndLosesNothing) {
    const auto config = seeded();
    for (const auto scope : {HistoryClearingScope::history, HistoryClearingScope::all}) {
        SCOPED_TRACE(std::string(rawValue(scope)));
        const auto runtime = makeRuntime(config);
        runtime->select(PrimaryPage::activity);
        runtime->showSettings();
        const auto before = storeDump(storePath());

        runtime->requestHistoryClearing(scope);
        // Armed between the request and the confirmation, so that the save it hits is the
        // clearing's own. Armed earlier, it could be used up by another save.
        runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingCommit);
        EXPECT_THROW(runtime->confirmHistoryClearing(), std::exception);
        EXPECT_EQ(runtime->historyClearingFailureFeedback(), "Unable to clear data. Please try again.");
        // The confirmation closes on failure too, so a retry has to go through
        // requestHistoryClearing again, which is also what removes the text.
        EXPECT_FALSE(runtime->isHistoryClearingConfirmationPresented());
        EXPECT_TRUE(runtime->isSettingsPresented());
        EXPECT_EQ(runtime->selectedPage(), PrimaryPage::activity);
        EXPECT_EQ(storeDump(storePath()), before);
        // The lists in memory must agree with the untouched store: 2 live activities, their 4
        // records and the 1 snapshot of the deleted one.
        EXPECT_EQ(runtime->activityPresets().size(), 2u);
        EXPECT_EQ(runtime->activityRecords().size(), 4u);
        EXPECT_EQ(runtime->historySnapshots().size(), 1u);
        EXPECT_TRUE(runtime->milestoneRecognition(now).has_value());

        // The text stays across closing and reopening settings, until the confirmation is asked for again.
        runtime->dismissSettings();
        runtime->showSettings();
        EXPECT_EQ(runtime->historyClearingFailureFeedback(), "Unable to clear data. Please try again.");
        runtime->requestHistoryClearing(scope);
        EXPECT_EQ(runtime->historyClearingFailureFeedback(), std::nullopt);
    }
}

} // namespace
