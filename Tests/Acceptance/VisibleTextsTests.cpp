/*
 * Checks the ordered list of texts that visibleTexts derives from a runtime, page by page and
 * overlay by overlay. Tests build a runtime, bring it into a state through its own calls, and
 * compare the whole list or the part after a known index. Order matters as much as content: the
 * page choices come first, the main content follows, and inspector, picker, preview, banner and
 * prompt texts come after the page they belong to. Several expected values are built from the
 * runtime's own rows, days and choices, so those checks cover selection and order more than
 * wording.
 */
#include "Acceptance/AcceptanceTestSupport.h"
#include "Acceptance/VisibleTexts.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using Texts = std::vector<std::string>;

// The fixture supplies one seeded history and small helpers for building expected lists. The
// offsets used in the tests rest on fixed group sizes: 2 page choices, 4 texts for a short
// Activities page and 60 for the calendar page.
class VisibleTextsTests : public AcceptanceTest {
protected:
    // Activity 1 recorded in March, activity 2 tracked from 8 March, activity 3 deleted with history; today is 10
    // March.
    ApplicationConfiguration seededConfiguration() {
        const auto config = configuration();
        seed(config, [](LocalPersistence& store) {
            // Each activity covers a different case: the first can be recorded on any tested day,
            // the second has not started on early March days, and the third has ended but keeps a
            // record.
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            record(store, 1, gregorianDay(2026, 3, 2));
            record(store, 1, gregorianDay(2026, 3, 3), CompletionLevel::partial);
            addActivity(store, 2, gregorianDay(2026, 3, 8));
            addActivity(store, 3, gregorianDay(2026, 1, 1));
            record(store, 3, gregorianDay(2026, 3, 4));
            // The record of 4 March must be stored before the deletion. The activity ends on the
            // 5th, so an inspector opened on the 4th still shows it.
            store.deleteActivityPreset(testID(3), 2, gregorianDay(2026, 3, 5), std::nullopt);
        });
        return config;
    }

    // The month is taken from the runtime at the time of the call, so texts always describe its
    // current state. A list fetched before an action has to be fetched again.
    Texts texts(const ApplicationRuntime& runtime) const { return visibleTexts(runtime, runtime.calendarMonth(), now); }

    static Texts concatenated(std::initializer_list<Texts> groups) {
        Texts all;
        for (const auto& group : groups) {
            // Groups are appended in the order given and nothing is sorted or merged, because
            // repeated texts such as "Activities" are expected.
            all.insert(all.end(), group.begin(), group.end());
        }
        return all;
    }

    // These two texts open the list in every state tested here, including settings and
    // confirmations.
    static const Texts& switcher() {
        static const Texts texts = {"Activities", "Calendar"};
        return texts;
    }
};

TEST_F(VisibleTextsTests, AnEmptyActivitiesPageNamesActivitiesTwice) {
    const auto runtime = makeRuntime(configuration());
    // Selecting the page is needed because the calendar is the page shown at the start. The name
    // then appears once as a page choice and once as the heading.
    runtime->select(PrimaryPage::activity);
    EXPECT_THAT(texts(*runtime), ElementsAre("Activities", "Calendar", "Activities", "No activities yet"));
}

TEST_F(VisibleTextsTests, TheActivitiesPageListsNamesThenTheToast) {
    const auto runtime = makeRuntime(seededConfiguration());
    runtime->select(PrimaryPage::activity);
    runtime->beginActivityPresetCreation();
    // The name repeats a seeded activity so that the submit is refused and a toast appears.
    runtime->updateActivityPresetEditName("Activity 1");
    EXPECT_ANY_THROW(runtime->submitActivityPresetEdit());
    // The toast must exist before it is dereferenced below, so this check stops the test instead
    // of letting it continue.
    ASSERT_TRUE(runtime->activityValidationToastMessage().has_value());
    // The deleted third activity is not listed, and the open editor adds no texts of its own; only
    // its validation toast does.
    EXPECT_EQ(texts(*runtime), concatenated({switcher(),
                                             {"Activities", "Activity 1", "Activity 2"},
                                             {*runtime->activityValidationToastMessage()}}));
}

TEST_F(VisibleTextsTests, TheCalendarPageListsItsControlsWeekdaysAndAll42Days) {
    const auto runtime = makeRuntime(seededConfiguration());
    const auto month = runtime->calendarMonth();
    Texts days;
    for (const auto& day : month.days) {
        // A day contributes one text, its accessibility label, not the bare day number.
        days.push_back(day.accessibilityLabel);
    }
    ASSERT_EQ(days.size(), 42u);
    EXPECT_EQ(month.monthTitle, "Mar 2026");
    // The total is 2 + 9 + 7 + 42 = 60, which is why other tests look for overlay texts from index
    // 60 onwards.
    EXPECT_EQ(texts(*runtime), concatenated({switcher(),
                                             {"Calendar", "Mar 2026", "Previous month", "Today", "Next month",
                                              "Share month image", "View statistics", "Open settings", "Contact us"},
                                             month.weekdayLabels,
                                             days}));
}

TEST_F(VisibleTextsTests, AnOpenDayAddsTheInspectorRowsAfterTheGrid) {
    const auto runtime = makeRuntime(seededConfiguration());
    // 4 March gives all three kinds of row at once: a recordable activity, one that starts on the
    // 8th, and a deleted one with a record on that very day.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 4));
    const auto all = texts(*runtime);
    // The inspector adds 3 header texts and then its rows. A recordable row has 5 texts: name,
    // state and three actions. The other two have 6, because a reason for being unavailable is put
    // in before the actions. That makes 80 in total, and the check also guards the iterator offset
    // below.
    ASSERT_EQ(all.size(), 60u + 3 + 5 + 6 + 6);
    EXPECT_THAT(Texts(all.begin() + 60, all.end()),
                ElementsAre("Daily records", "Wednesday, Mar 4, 2026", "Close daily records",
                            // Recordable: no availability text.
                            "Activity 1", "Not recorded, 0%", "Partial, Activity 1", "Complete, Activity 1",
                            "Clear record, Activity 1",
                            // Starting later.
                            "Activity 2", "Not recorded, 0%", "Available from Sunday, Mar 8, 2026",
                            "Partial, Activity 2", "Complete, Activity 2", "Clear record, Activity 2",
                            // Deleted, with its record of the day.
                            "Activity 3", "Complete, 100%", "Activity deleted", "Partial, Activity 3",
                            "Complete, Activity 3", "Clear record, Activity 3"));
}

TEST_F(VisibleTextsTests, AnOpenDayWithoutActivitiesPointsToTheActivitiesPage) {
    const auto runtime = makeRuntime(configuration());
    runtime->activateCalendarDate(gregorianDay(2026, 3, 10));
    const auto all = texts(*runtime);
    // Without activities the header stays, but the rows give way to a hint and the action leading
    // to the Activities page.
    EXPECT_THAT(Texts(all.begin() + 60, all.end()),
                ElementsAre("Daily records", "Tuesday, Mar 10, 2026", "Close daily records", "No activities yet",
                            "Go to Activities"));
}

TEST_F(VisibleTextsTests, SettingsWinOverStatisticsAndItsConfirmationReplacesThem) {
    const auto runtime = makeRuntime(seededConfiguration());
    runtime->showStatistics();
    // Statistics are still open when settings are shown, yet none of their texts may appear.
    runtime->showSettings();
    EXPECT_THAT(texts(*runtime), ElementsAre("Activities", "Calendar", "Settings", "Close settings", "Clear history",
                                             "Clear records only", "Clear all data", "Cancel"));

    // The detail counts the two current activities, not the deleted one.
    runtime->requestHistoryClearing(HistoryClearingScope::all);
    // The confirmation removes the settings texts altogether, including the heading and close
    // control, and leaves only the page choices before it.
    EXPECT_THAT(texts(*runtime), ElementsAre("Activities", "Calendar", "Clear all data?",
                                             "All records and 2 activities will be deleted, leaving an empty calendar.",
                                             "Clear everything", "Cancel"));
    runtime->cancelHistoryClearing();
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    // The expected detail comes from the same function as the shown one, called with the two
    // current activities, so this line checks its place and arguments, not its wording.
    EXPECT_THAT(texts(*runtime), ElementsAre("Activities", "Calendar", "Clear history?",
                                             std::string(confirmationDetail(HistoryClearingScope::history, 2)),
                                             "Clear records", "Cancel"));
    runtime->setHistoryClearingFailureFeedback(ApplicationRuntime::historyClearingFailureText);
    // The failure text is added at the very end, after the confirmation's buttons.
    EXPECT_EQ(texts(*runtime).back(), ApplicationRuntime::historyClearingFailureText);
}

TEST_F(VisibleTextsTests, StatisticsListFixedTextsThenFiveOrSixTextsARow) {
    const auto runtime = makeRuntime(seededConfiguration());
    runtime->showStatistics();
    const auto rows = runtime->monthlyStatisticsRows();
    // The deleted activity still has a row for March because it was tracked in that month. Both
    // checks must hold before the rows are indexed and row 2 is used as the ended example.
    ASSERT_EQ(rows.size(), 3u);
    ASSERT_TRUE(rows[2].isEnded);
    // There are 13 fixed texts. With the 2 page choices before them, the first row, or the message
    // for having none, starts at index 15.
    const Texts fixed = {"Statistics",
                         "Back to Calendar",
                         "Monthly",
                         "All time",
                         "Choose statistics month",
                         "Mar 2026",
                         "Tracking days",
                         "Tracking start",
                         "Tracking end",
                         "Days are counted within the selected month, from tracking start through today or tracking "
                         "end. Both the first and last day count.",
                         "Partial and complete records each count as one recorded day.",
                         "Partial records count as 0.5; complete records count as 1.",
                         "Days with partial records are shown separately."};
    // Rebuilds a row's texts in the expected order. "Ended" goes right after the name and only for
    // an ended activity, which is the difference between 5 and 6 texts.
    const auto rowTexts = [](const VisibleStatisticsRow& row) {
        Texts result = {row.activityName};
        if (row.isEnded) {
            result.emplace_back("Ended");
        }
        result.insert(result.end(), {row.primaryPercentageText, row.recordedDayFractionText,
                                     row.degreeAdjustedPercentageText, std::to_string(row.partialRecordedDayCount)});
        return result;
    };
    // The partial count comes last in a row. Activity 1 has one partial day, 3 March, next to its
    // complete day.
    EXPECT_EQ(rowTexts(rows[0]).back(), "1"); // one partial day
    EXPECT_EQ(texts(*runtime),
              concatenated({switcher(), fixed, rowTexts(rows[0]), rowTexts(rows[1]), rowTexts(rows[2])}));
    EXPECT_EQ(rowTexts(rows[2]).size(), 6u);
    EXPECT_EQ(rowTexts(rows[0]).size(), 5u);

    // All time: no month control or title, the other counting sentence.
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    const auto lifetime = texts(*runtime);
    EXPECT_THAT(Texts(lifetime.begin(), lifetime.begin() + 8),
                ElementsAre("Activities", "Calendar", "Statistics", "Back to Calendar", "Monthly", "All time",
                            "Tracking days", "Tracking start"));
    // In monthly mode this sentence stands at index 11. The month control and the month title are
    // left out here, so it moves up by two to index 9.
    EXPECT_EQ(lifetime[9],
              "Days are counted from tracking start through today or tracking end. Both the first and last day count.");
}

TEST_F(VisibleTextsTests, AMonthWithoutRowsAndThePickerInYearMode) {
    const auto runtime = makeRuntime(configuration());
    runtime->showStatistics();
    // The picker is opened over an empty page so that its texts start at a fixed index, 16, just
    // after the single message.
    runtime->showStatisticsPicker();
    const auto monthPage = runtime->statisticsPicker();
    ASSERT_TRUE(monthPage.has_value());
    Texts monthCells;
    for (const auto& choice : monthPage->monthChoices) {
        monthCells.push_back(choice.label);
        monthCells.push_back(choice.accessibilityLabel);
    }
    // Twelve months give two texts each, the short label and the accessibility label, so 24 in
    // all.
    ASSERT_EQ(monthCells.size(), 24u);
    EXPECT_EQ(monthCells[0], "Jan");
    EXPECT_EQ(monthCells[1], "Jan 2026");
    auto all = texts(*runtime);
    EXPECT_EQ(all[15], "No statistics for this month");
    EXPECT_EQ(Texts(all.begin() + 16, all.end()),
              concatenated({{"Statistics month picker", monthPage->headerLabel, "Today"}, monthCells}));

    runtime->showStatisticsPickerYears();
    const auto yearPage = runtime->statisticsPicker();
    Texts yearCells;
    // Month choices are gathered first here too. If any were left in year mode they would raise
    // the count and displace "2020" from the front, so the checks below also prove that they are
    // gone.
    for (const auto& choice : yearPage->monthChoices) {
        yearCells.push_back(choice.label);
        yearCells.push_back(choice.accessibilityLabel);
    }
    for (const auto& choice : yearPage->yearChoices) {
        yearCells.push_back(choice.label);
    }
    // A year gives only its label, so 20 texts stand for 20 years, unlike the months with two
    // texts each.
    ASSERT_EQ(yearCells.size(), 20u);
    EXPECT_EQ(yearCells.front(), "2020");
    all = texts(*runtime);
    EXPECT_EQ(Texts(all.begin() + 16, all.end()),
              concatenated({{"Statistics month picker", yearPage->headerLabel, "Today"}, yearCells}));
}

TEST_F(VisibleTextsTests, ThePreviewAddsItsTextsByStateAndItsExportFailure) {
    auto dependencies = quickImages();
    dependencies.shareImageWrite = [](const QByteArray&, const std::filesystem::path&) {
        throw std::runtime_error("disk full");
    };
    const auto runtime = makeRuntime(configuration(), dependencies);
    // The Activities page keeps the part before the preview down to four texts; the calendar would
    // put 60 there.
    runtime->select(PrimaryPage::activity);
    runtime->beginShareImagePreview(false);
    const Texts page = {"Activities", "Calendar", "Activities", "No activities yet"};
    const Texts preview = {"Your month in view", "Save image", "Close image preview"};
    // A preview in preparation shows the same three texts as a ready one. The later comparison,
    // made after the image is done, adds only the export failure.
    EXPECT_EQ(texts(*runtime), concatenated({page, preview})); // preparing
    awaitTask(runtime->showShareImagePreview());
    EXPECT_ANY_THROW(runtime->saveSharePNG(folder() / "March.png"));
    // The page behind stays listed and the preview stays open, so the failure text comes after
    // both.
    EXPECT_EQ(texts(*runtime), concatenated({page, preview, {"Image export failed. Please try again."}}));
}

TEST_F(VisibleTextsTests, AFailedRenderAddsTheImageErrorToThePreview) {
    ApplicationRuntime::Dependencies failing;
    failing.shareImageRender = &failingRender;
    const auto runtime = makeRuntime(configuration(), failing);
    runtime->select(PrimaryPage::activity);
    // The render error reaches the caller through the awaited task, but the preview remains open
    // and shows the error in its place.
    EXPECT_ANY_THROW(awaitTask(runtime->showShareImagePreview()));
    EXPECT_THAT(texts(*runtime),
                ElementsAre("Activities", "Calendar", "Activities", "No activities yet", "Your month in view",
                            "Save image", "Close image preview", "Image error", "Close this preview and try again."));
}

TEST_F(VisibleTextsTests, TheMilestoneBannerAndItsFailureFollowThePreview) {
    const auto config = withMilestones(configuration());
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 1, 1)); });
    const auto runtime = makeRuntime(config);
    runtime->select(PrimaryPage::activity);
    runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 9));
    // The day selected above is what this call records on. It is the first recorded day, so it
    // reaches the milestone of 1 and brings up the banner.
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    runtime->presentMilestoneBannerFailure();
    const auto all = texts(*runtime);
    // The page takes the first four texts, with the one activity's name where the empty message
    // would be. A selected day adds no inspector texts on the Activities page, so the banner
    // follows directly.
    EXPECT_THAT(Texts(all.begin() + 4, all.end()),
                ElementsAre("1 day recorded · 就记一下 🙂", "Share your progress →", "Close milestone banner",
                            "Milestone error", "Unable to update the milestone banner. Please try again."));
}

TEST_F(VisibleTextsTests, TheConsentPromptAndItsDisclosureStandAtTheEnd) {
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(configuration(), withTelemetry(adapter));
    runtime->select(PrimaryPage::activity);
    const Texts page = {"Activities", "Calendar", "Activities", "No activities yet"};
    // No action opens the prompt: it is there from the start when the runtime has a telemetry
    // adapter. Its four own texts come before the longer disclosure.
    EXPECT_EQ(texts(*runtime),
              concatenated({page,
                            {"匿名使用改进", "参加前，请了解以下数据处理说明。", "参加匿名使用改进", "暂不参加"},
                            completeDisclosure().visibleTexts()}));

    // A choice the store refuses ends the prompt and leaves its failure text last.
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    runtime->declineProductTelemetry();
    // The whole prompt is gone although the choice was not saved, so only the page and the failure
    // text remain.
    EXPECT_EQ(texts(*runtime), concatenated({page, {ApplicationRuntime::productTelemetryChoiceFailureText}}));
}

} // namespace
