/*
 * Checks recording from the date inspector and what follows from it: the day total, milestone
 * recognitions, their banner and the share preview. A test picks a day, sets or clears a level for
 * an activity, and reads the result from the runtime and often from the store as well. The total
 * counts days with at least one record, and a new day that reaches a threshold creates a
 * recognition. Time comes from the fixture's `now`, which tests advance by hand to move through
 * the recognition's window of 86400 seconds.
 */
#include "Core/StoredActivityRecord.h"
#include "Core/StoredEndedActivitySeries.h"
#include "Presentation/Records/DateInspectorPresentation.h"
#include "Support/RuntimeTestSupport.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;

// Two activities are always seeded and just the first is recorded, so a test can use the second to
// add a record without adding a day.
class ApplicationRuntimeRecordingTests : public RuntimeTest {
protected:
    // Activity 1 tracked from January, recorded on `recordedDays` days of March from the 1st.
    void seedRecordedDays(const ApplicationConfiguration& config, int recordedDays) {
        seed(config, [&](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            addActivity(store, 2, gregorianDay(2026, 1, 1));
            // With 0 the loop does not run and the store holds activities without records. The
            // count is also the last day of March used, so it must not exceed 31.
            for (int day = 1; day <= recordedDays; ++day) {
                record(store, 1, gregorianDay(2026, 3, day));
            }
        });
    }

    // Sets the date directly, which replaces a day already open. Activating a day from the
    // calendar would be ignored while the inspector is open, so tests that go through several days
    // use this.
    static void open(ApplicationRuntime& runtime, int marchDay) {
        runtime.setSelectedCalendarDate(gregorianDay(2026, 3, marchDay));
    }
};

// ---- Opening days

TEST_F(ApplicationRuntimeRecordingTests, ActivatingDaysOpensTheInspectorOnlyForShownDaysUpToToday) {
    const auto runtime = makeRuntime(configuration());
    // February is chosen so that 2 March is visible on the grid without belonging to the shown
    // month.
    runtime->selectCalendarMonth({std::nullopt, 2026, 2, false});

    // A March day at the end of February's grid only shows March; the same day then opens.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 2));
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    runtime->activateCalendarDate(gregorianDay(2026, 3, 2));
    EXPECT_EQ(runtime->selectedCalendarDate(), gregorianDay(2026, 3, 2));

    // While open, any other day does nothing; a day outside the grid is still an error.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 3));
    EXPECT_EQ(runtime->selectedCalendarDate(), gregorianDay(2026, 3, 2));
    // Caught by hand to compare the whole error, including the date it names. It is thrown while
    // the inspector is open, so visibility is checked before the rule that ignores other days.
    try {
        runtime->activateCalendarDate(gregorianDay(2026, 6, 1));
        ADD_FAILURE() << "no error";
    } catch (const CalendarNavigationError& error) {
        EXPECT_EQ(error, CalendarNavigationError::dateNotVisible(gregorianDay(2026, 6, 1)));
    }
    runtime->closeDateInspector();
    EXPECT_EQ(runtime->dateInspector(), std::nullopt);

    // Tomorrow is shown but does nothing; today opens.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 11));
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    runtime->activateCalendarDate(gregorianDay(2026, 3, 10));
    EXPECT_EQ(runtime->selectedCalendarDate(), gregorianDay(2026, 3, 10));
}

TEST_F(ApplicationRuntimeRecordingTests, InspectorListsRecordableThenLaterThenDeletedActivities) {
    const auto config = configuration();
    // The day lies before activity 1 starts on the 8th and before the other two were deleted on
    // the 6th, which gives all three kinds of row at once.
    const CalendarDate day = gregorianDay(2026, 3, 5);
    seed(config, [&](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 3, 8)); // starts after the day
        addActivity(store, 2, gregorianDay(2026, 1, 1));
    });
    // Two deleted activities frozen at equal positions and orders, listed in reverse: ordered by identifier text.
    editStore([&](ModelContext& context) {
        for (const int number : {22, 21}) {
            // Both carry the same two numbers, 2 and 7, so neither decides the order and the
            // identifier has to. They are inserted as 22, then 21, to show that insertion order
            // does not decide it either.
            const VisibleActivityPreset frozen{
                testID(number),          "Deleted " + std::to_string(number), "#2200" + std::to_string(number), 2, 7,
                gregorianDay(2026, 1, 1)};
            context.insert(std::make_shared<StoredEndedActivitySeries>(frozen, gregorianDay(2026, 3, 6)));
            // Written straight to the store because the activities have ended and the runtime
            // would refuse to record them. 21 is partial and 22 complete, which the summary below
            // relies on.
            context.insert(std::make_shared<StoredActivityRecord>(
                testID(number), day, number == 21 ? CompletionLevel::partial : CompletionLevel::complete));
        }
    });
    const auto runtime = makeRuntime(config);
    runtime->activateCalendarDate(day);
    auto inspector = runtime->dateInspector();
    ASSERT_TRUE(inspector.has_value());
    EXPECT_EQ(inspector->dateLabel, "Thursday, Mar 5, 2026");
    ASSERT_EQ(inspector->rows.size(), 4u);
    // The names refer to the rows in the inspector and copy nothing, so the inspector must live as
    // long as they are used.
    const auto& [recordable, later, firstDeleted, secondDeleted] =
        std::tie(inspector->rows[0], inspector->rows[1], inspector->rows[2], inspector->rows[3]);
    EXPECT_EQ(recordable.activitySeriesID, testID(2));
    EXPECT_TRUE(recordable.isRecordable);
    EXPECT_EQ(recordable.recordingAvailabilityText, std::nullopt);
    EXPECT_EQ(recordable.progressAccessibilityValue, "Not recorded, 0%");
    EXPECT_THAT(recordable.actionLabels,
                ElementsAre("Partial, Activity 2", "Complete, Activity 2", "Clear record, Activity 2"));
    // Activity 1 is listed second in spite of its lower number and being added first: recordable
    // rows come before those that start later.
    EXPECT_EQ(later.activitySeriesID, testID(1));
    EXPECT_FALSE(later.isRecordable);
    EXPECT_EQ(later.recordingAvailabilityText, "Available from Sunday, Mar 8, 2026");
    EXPECT_EQ(firstDeleted.activitySeriesID, testID(21));
    EXPECT_EQ(secondDeleted.activitySeriesID, testID(22));
    EXPECT_TRUE(firstDeleted.isHistorySnapshot && !firstDeleted.isRecordable);
    EXPECT_EQ(firstDeleted.recordingAvailabilityText, "Activity deleted");
    EXPECT_EQ(firstDeleted.progressAccessibilityValue, "Partially complete, 50%");

    // The summary card counts the recordable and deleted rows: 2 of 3 recorded.
    const auto summary = dailyRecordingSummary(*inspector);
    EXPECT_EQ(summary.totalCount, 3);
    EXPECT_EQ(summary.recordedCount, 2);
    EXPECT_EQ(summary.completeCount, 1);
    EXPECT_EQ(summary.percentage(), 67);
}

// ---- Recording

TEST_F(ApplicationRuntimeRecordingTests, RecordsPartialCompleteAndClearOnTheInspectedDay) {
    const auto config = configuration();
    seedRecordedDays(config, 0);
    const auto runtime = makeRuntime(config);
    // Connected after the runtime is made, so loading is not counted and the five steps below must
    // give exactly five signals.
    SignalCount snapshotChanges(*runtime, &ApplicationRuntime::recordingSnapshotChanged);
    runtime->activateCalendarDate(gregorianDay(2026, 3, 9));

    // What each step does and what should be seen after it: the text of activity 2's row, the
    // day's percentage, and the number of recorded days.
    struct Step {
        std::function<void()> act;
        std::string progress;
        std::int64_t percentage;
        std::int64_t total;
    };
    // The percentage counts activities with a record, whatever the level: partial and complete for
    // activity 2 both give 1 of 2, so 50. Recording activity 1 gives 100. The total stays 1 until
    // the last record of the day is cleared, because it counts days and not records.
    const std::vector<Step> steps = {
        {[&] { runtime->setCompletionLevel(CompletionLevel::partial, testID(2)); }, "Partially complete, 50%", 50, 1},
        {[&] { runtime->setCompletionLevel(CompletionLevel::complete, testID(2)); }, "Complete, 100%", 50, 1},
        {[&] { runtime->setCompletionLevel(CompletionLevel::partial, testID(1)); }, "Complete, 100%", 100, 1},
        {[&] { runtime->clearActivityRecord(testID(2)); }, "Not recorded, 0%", 50, 1},
        {[&] { runtime->clearActivityRecord(testID(1)); }, "Not recorded, 0%", 0, 0},
    };
    for (std::size_t index = 0; index < steps.size(); ++index) {
        SCOPED_TRACE(index);
        steps[index].act();
        const auto inspector = runtime->dateInspector();
        // Looks at activity 2 even after steps on activity 1, so its text must stay "Complete,
        // 100%" in the third step and "Not recorded, 0%" in the last.
        const auto row =
            std::find_if(inspector->rows.begin(), inspector->rows.end(),
                         [](const VisibleDateInspectorRow& item) { return item.activitySeriesID == testID(2); });
        EXPECT_EQ(row->progressAccessibilityValue, steps[index].progress);
        EXPECT_EQ(dailyRecordingSummary(*inspector).percentage(), steps[index].percentage);
        EXPECT_EQ(runtime->recordingDayTotal(), steps[index].total);
    }
    EXPECT_EQ(snapshotChanges.count, 5);
    EXPECT_TRUE(runtime->activityRecords().empty());
    // The singular is used for 1 alone; 0 takes the plural.
    EXPECT_EQ(ApplicationText::recordingDaySummary(0), "0 days recorded");
    EXPECT_EQ(ApplicationText::recordingDaySummary(1), "1 day recorded");
    EXPECT_EQ(ApplicationText::recordingDaySummary(12), "12 days recorded");
}

// Goes through the refusals in turn, then a failed commit, and ends with a recording that
// succeeds, to show that none of them left anything behind.
TEST_F(ApplicationRuntimeRecordingTests, RefusedRecordingsChangeNothing) {
    const auto config = withMilestones(configuration());
    seedRecordedDays(config, 0);
    const auto runtime = makeRuntime(config);
    using Case = ActivityRecordingError::Case;
    // Hides the fixture's function of the same name within this test: here a recording goes
    // through the runtime and its checks, not straight into the store.
    const auto record = [&](int number) { runtime->setCompletionLevel(CompletionLevel::complete, testID(number)); };

    // No day is open yet, so this is the reason given, for setting and clearing alike.
    EXPECT_EQ(failure<ActivityRecordingError>([&] { record(1); }), Case::dateInspectorNotOpen);
    EXPECT_EQ(failure<ActivityRecordingError>([&] { runtime->clearActivityRecord(testID(1)); }),
              Case::dateInspectorNotOpen);

    // The state which the store must still have after every refusal and the failed commit below.
    const std::string stored = storeDump(storePath());
    open(*runtime, 9);
    // The day itself is recordable, which leaves the unknown activity as the reason.
    EXPECT_EQ(failure<ActivityRecordingError>([&] { record(9); }), Case::activityPresetNotFound);
    // After today, and before the tracking start, whatever way the date was chosen.
    runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 11));
    EXPECT_EQ(failure<ActivityRecordingError>([&] { record(1); }), Case::dateNotRecordable);
    // One day before tracking starts on 1 January 2026. Clearing is refused like setting, although
    // there is no record to clear.
    runtime->setSelectedCalendarDate(gregorianDay(2025, 12, 31));
    EXPECT_EQ(failure<ActivityRecordingError>([&] { runtime->clearActivityRecord(testID(1)); }),
              Case::dateNotRecordable);
    // A store that fails to commit the first recorded day: rolled back with the milestone it would have made.
    open(*runtime, 3);
    // The fault hits the commit, after the record and its recognition were prepared. They have to
    // be undone together, or a recognition without its day would remain.
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingCommit);
    EXPECT_ANY_THROW(record(1));
    EXPECT_EQ(storeDump(storePath()), stored);
    EXPECT_EQ(runtime->recordingDayTotal(), 0);
    EXPECT_EQ(runtime->milestoneRecognition(now), std::nullopt);

    // The same recording now works, since the fault applied to one save. It is the first recorded
    // day and reaches the threshold of 1.
    record(1);
    EXPECT_EQ(runtime->milestoneRecognition(now)->threshold, 1);
}

// ---- Milestones

TEST_F(ApplicationRuntimeRecordingTests, ANewDayReachingAThresholdIsRecognisedForOneDayOfElapsedTime) {
    // Today is moved to 20 March because days 11 and 12 are recorded below, and they would be
    // refused as future days with the usual 10 March.
    const auto config = withMilestones(configuration(gregorianDay(2026, 3, 20)));
    seedRecordedDays(config, 9);
    const auto runtime = makeRuntime(config);
    // Counts from here on, so the record on day 9, which makes no recognition, must not add to it.
    SignalCount milestoneChanges(*runtime, &ApplicationRuntime::persistedMilestoneRecognitionChanged);

    // A second activity on a day already recorded adds no day: no recognition, although 9 is no threshold anyway.
    open(*runtime, 9);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(2));
    EXPECT_EQ(runtime->milestoneRecognition(now), std::nullopt);

    // Saved before recording, as the recognition takes the clock's time and `now` is moved on
    // later.
    const Instant recognizedAt = now;
    open(*runtime, 10);
    // The tenth day. A partial record is enough, since a day counts with any level.
    runtime->setCompletionLevel(CompletionLevel::partial, testID(1));
    EXPECT_EQ(milestoneChanges.count, 1);
    // The window includes its start and excludes its end: shown at 0 and 86399 seconds, gone at
    // 86400, and not shown one second before it began.
    const VisibleMilestoneRecognition expected{10, "稍微认真 😏", recognizedAt, recognizedAt.addingSeconds(86400),
                                               false};
    EXPECT_EQ(runtime->milestoneRecognition(recognizedAt), expected);
    EXPECT_EQ(runtime->milestoneRecognition(recognizedAt.addingSeconds(86399)), expected);
    EXPECT_EQ(runtime->milestoneRecognition(recognizedAt.addingSeconds(86400)), std::nullopt);
    EXPECT_EQ(runtime->milestoneRecognition(recognizedAt.addingSeconds(-1)), std::nullopt);
    EXPECT_EQ(storedMilestone(config), (PersistedMilestoneRecognition{10, recognizedAt, false}));

    // Later records keep it; the banner speaks of the current total.
    now = now.addingSeconds(600);
    open(*runtime, 11);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    open(*runtime, 12);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(2));
    EXPECT_EQ(
        runtime->milestoneBanner(now),
        (VisibleMilestoneBanner{"12 days recorded · 稍微认真 😏", "Share your progress →", "Close milestone banner"}));
    EXPECT_EQ(storedMilestone(config)->recognizedAt, recognizedAt);

    // Back below the threshold within the window: removed with the change that does it.
    for (const int day : {12, 11, 10}) {
        open(*runtime, day);
        runtime->clearActivityRecord(testID(day == 12 ? 2 : 1));
    }
    EXPECT_EQ(runtime->recordingDayTotal(), 9);
    EXPECT_EQ(runtime->milestoneBanner(now), std::nullopt);
    EXPECT_EQ(storedMilestone(config), std::nullopt);
}

TEST_F(ApplicationRuntimeRecordingTests, WithTitlesOffAStoredRecognitionIsCarriedWhileTheTotalReachesIt) {
    // Plain configuration, without milestones: titles are off.
    const auto config = configuration();
    seedRecordedDays(config, 10);
    // Years past the one-day window, so with titles off age must play no part in keeping it.
    const PersistedMilestoneRecognition old{10, noonOf(2020, 1, 1), false};
    seed(config, [&](LocalPersistence& store) { store.replaceMilestoneRecognition(old); });
    const auto runtime = makeRuntime(config);
    // Asked for at the very moment of recognition, so it is the titles being off that hides it and
    // not its age.
    EXPECT_EQ(runtime->milestoneRecognition(old.recognizedAt), std::nullopt);
    EXPECT_EQ(runtime->milestoneBanner(old.recognizedAt), std::nullopt);

    // However old, it stays while the total is 10 or more.
    open(*runtime, 10);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(2));
    EXPECT_EQ(storedMilestone(config), old);
    runtime->clearActivityRecord(testID(1));
    EXPECT_EQ(storedMilestone(config), old);
    runtime->clearActivityRecord(testID(2));
    EXPECT_EQ(storedMilestone(config), std::nullopt);
}

TEST_F(ApplicationRuntimeRecordingTests, ClosingTheBannerMarksItHandledOnceAndAFailedMarkKeepsIt) {
    const auto config = withMilestones(configuration());
    seedRecordedDays(config, 0);
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(config, withTelemetry(adapter));
    const auto joined = joinTelemetry(*runtime, *adapter);
    open(*runtime, 1);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    ASSERT_EQ(runtime->milestoneBanner(now)->summary, "1 day recorded · 就记一下 🙂");

    // The mark must be stored before it takes effect: when the write fails, the banner stays, the
    // stored flag stays false and no event is sent.
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    EXPECT_ANY_THROW(runtime->closeMilestoneBanner());
    EXPECT_TRUE(runtime->milestoneBanner(now).has_value());
    EXPECT_FALSE(storedMilestone(config)->isBannerHandled);
    EXPECT_TRUE(capturedEvents(*adapter, joined).empty());
    // The failure text has its own calls to show and dismiss it, separate from the attempt to
    // close.
    runtime->presentMilestoneBannerFailure();
    EXPECT_EQ(runtime->milestoneBannerFailureFeedback(), "Unable to update the milestone banner. Please try again.");
    runtime->dismissMilestoneBannerFailure();
    EXPECT_EQ(runtime->milestoneBannerFailureFeedback(), std::nullopt);

    // A minute later than the recognition, so the event's timestamp shows that it is taken when
    // the banner is closed.
    now = now.addingSeconds(60);
    runtime->closeMilestoneBanner();
    EXPECT_EQ(runtime->milestoneBanner(now), std::nullopt);
    // Closing hides the banner but keeps the recognition, now marked as handled.
    EXPECT_TRUE(runtime->milestoneRecognition(now)->isBannerHandled);
    EXPECT_TRUE(storedMilestone(config)->isBannerHandled);
    // A second close finds no banner. It neither throws nor sends another event, which the count
    // of one confirms.
    runtime->closeMilestoneBanner();
    const auto events = capturedEvents(*adapter, joined);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "milestone_banner_handled");
    EXPECT_EQ(events[0].timestamp, now);
    EXPECT_EQ(events[0].properties.at("action"), ProductTelemetryPropertyValue::string("dismissed"));
}

TEST_F(ApplicationRuntimeRecordingTests, SharingFromTheBannerMarksItOnceTheImageIsReady) {
    const auto config = withMilestones(configuration());
    seedRecordedDays(config, 0);
    // Captured by reference in the renderer below, so one runtime can fail first and succeed
    // later. It is declared before the runtime and so outlives it.
    bool renderFails = false;
    ApplicationRuntime::Dependencies dependencies;
    dependencies.shareImageRender = [&renderFails](VisibleShareMonth month) {
        return renderFails ? failingRender(std::move(month)) : fakeRender(std::move(month));
    };
    const auto runtime = makeRuntime(config, dependencies);
    open(*runtime, 1);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    runtime->closeDateInspector();

    // A failed render: the error reaches the caller, the preview shows its failure, the banner stays.
    renderFails = true;
    // Waiting for the task passes its error on to this thread of the test; a call that wrongly
    // succeeded would reach the ADD_FAILURE line.
    try {
        awaitTask(runtime->showMilestoneShareImagePreview());
        ADD_FAILURE() << "no error";
    } catch (const ShareMonthImageError& error) {
        EXPECT_EQ(error.errorCase(), ShareMonthImageError::Case::renderingFailed);
    }
    // The preview stays open in its failed state, and as no image was made the banner is not
    // marked.
    EXPECT_TRUE(std::holds_alternative<SharePreview::Failed>(runtime->sharePreview().state()));
    EXPECT_TRUE(runtime->milestoneBanner(now).has_value());

    // The store refuses the mark: the preview closes and the handling error is thrown.
    renderFails = false;
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    try {
        awaitTask(runtime->showMilestoneShareImagePreview());
        ADD_FAILURE() << "no error";
    } catch (const MilestoneBannerHandlingError& error) {
        EXPECT_EQ(error, MilestoneBannerHandlingError::persistenceFailed());
    }
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
    EXPECT_TRUE(runtime->milestoneBanner(now).has_value());

    awaitTask(runtime->showMilestoneShareImagePreview());
    ASSERT_TRUE(runtime->visibleShareImagePreview().has_value());
    EXPECT_EQ(runtime->visibleShareImagePreview()->month.identityLine, "1 day recorded · 就记一下 🙂");
    EXPECT_EQ(runtime->milestoneBanner(now), std::nullopt);
    EXPECT_TRUE(storedMilestone(config)->isBannerHandled);

    // Without a banner the action does nothing, not even open a preview.
    runtime->dismissShareImagePreview();
    awaitTask(runtime->showMilestoneShareImagePreview());
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
}

TEST_F(ApplicationRuntimeRecordingTests, AnExpiredRecognitionIsRemovedAndClosesAnyOpenPreview) {
    const auto config = withMilestones(configuration());
    seedRecordedDays(config, 0);
    ApplicationRuntime::Dependencies dependencies;
    // The renderer always succeeds here, so the preview can close for no other reason than the
    // expiry under test.
    dependencies.shareImageRender = &fakeRender;
    const auto runtime = makeRuntime(config, dependencies);
    open(*runtime, 1);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    runtime->closeDateInspector();

    runtime->beginShareImagePreview(true);
    ASSERT_TRUE(runtime->isShareImagePreviewPresented());
    // The last second of the window: refreshing here must leave both the recognition and the
    // preview in place.
    now = now.addingSeconds(86399);
    runtime->refreshMilestoneRecognition();
    EXPECT_TRUE(runtime->isShareImagePreviewPresented());

    // A store that fails the removal is ignored: the runtime lets the recognition go all the same.
    now = now.addingSeconds(1);
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    runtime->refreshMilestoneRecognition();
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
    // Ten seconds back is inside the window, so a recognition still held would be returned. The
    // nullopt shows that the runtime dropped it, while the store still has it because the removal
    // failed.
    EXPECT_EQ(runtime->milestoneRecognition(now.addingSeconds(-10)), std::nullopt);
    EXPECT_TRUE(storedMilestone(config).has_value());

    // A preview opened later shows the summary alone.
    runtime->beginShareImagePreview(true);
    EXPECT_EQ(runtime->sharedMonth()->identityLine, "1 day recorded");
}

// A recognition closed from its banner stays the day's: another activity recorded on that day adds no day and makes
// no new recognition, so no banner comes back.
TEST_F(ApplicationRuntimeRecordingTests, ASecondActivityOnADayAlreadyCountedAfterTheBannerClosedIsNoNewMilestone) {
    const auto config = withMilestones(configuration());
    seedRecordedDays(config, 0);
    const auto runtime = makeRuntime(config);
    const Instant recognizedAt = now;
    open(*runtime, 1);
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    runtime->closeMilestoneBanner();
    // Keeps the original time along with the handled mark; a recognition made anew would have
    // neither, so comparing the whole value reveals one.
    const PersistedMilestoneRecognition handled{1, recognizedAt, true};
    EXPECT_EQ(storedMilestone(config), handled);

    // Still inside the one-day window, so expiry cannot be what keeps the banner away.
    now = now.addingSeconds(300);
    runtime->setCompletionLevel(CompletionLevel::partial, testID(2));
    EXPECT_EQ(runtime->recordingDayTotal(), 1);
    EXPECT_EQ(runtime->milestoneBanner(now), std::nullopt);
    EXPECT_EQ(storedMilestone(config), handled);
}

// Clearing history removes the recognition from the store and from the runtime alike: recording again afterwards
// writes no stale recognition back, with titles on or off.
TEST_F(ApplicationRuntimeRecordingTests, RecordingAfterClearingHistoryWritesNoStaleMilestoneBack) {
    for (const bool titles : {true, false}) {
        SCOPED_TRACE(titles ? "titles on" : "titles off");
        // Both passes use the same path, so the second needs an empty folder. The runtime of the
        // first pass was destroyed at the end of the loop body, before this removal.
        std::filesystem::remove_all(storePath().parent_path());
        const auto config = titles ? withMilestones(configuration()) : configuration();
        seedRecordedDays(config, 1);
        // A minute old and matched by the one seeded day, so neither expiry nor the total would
        // remove it before the history is cleared.
        const PersistedMilestoneRecognition old{1, now.addingSeconds(-60), false};
        seed(config, [&](LocalPersistence& store) { store.replaceMilestoneRecognition(old); });
        const auto runtime = makeRuntime(config);

        runtime->showSettings();
        runtime->requestHistoryClearing(HistoryClearingScope::history);
        // Clearing takes two steps: the request names the scope and this call carries it out. The
        // stored recognition must be gone straight after it.
        runtime->confirmHistoryClearing();
        EXPECT_EQ(storedMilestone(config), std::nullopt);

        // Moves the clock so that a new recognition carries a different time than the seeded one;
        // with equal times a stale copy would pass unnoticed.
        now = now.addingSeconds(60);
        open(*runtime, 10);
        runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
        EXPECT_EQ(runtime->recordingDayTotal(), 1);
        // With titles on, day 10 is the first recorded day again and earns a new recognition for 1
        // at the present time. With titles off none is made, so anything found in the store would
        // be the old one written back.
        const auto expected = titles ? std::optional(PersistedMilestoneRecognition{1, now, false}) : std::nullopt;
        EXPECT_EQ(storedMilestone(config), expected);
        EXPECT_EQ(runtime->milestoneRecognition(now).has_value(), titles);
    }
}

} // namespace
