#include "Acceptance/AcceptanceTestSupport.h"
#include "Acceptance/RequiredVisibleTexts.h"

#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using Texts = std::vector<std::string>;

class RequiredVisibleTextsTests : public AcceptanceTest {
protected:
    // Two activities; the second starts after the 4th; today is 10 March.
    ApplicationConfiguration twoActivities() {
        const auto config = configuration();
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            addActivity(store, 2, gregorianDay(2026, 3, 8));
        });
        return config;
    }

    static ApplicationRuntime::Dependencies failingSaves() {
        auto dependencies = quickImages();
        dependencies.shareImageWrite = [](const QByteArray&, const std::filesystem::path&) {
            throw std::runtime_error("disk full");
        };
        return dependencies;
    }
};

TEST_F(RequiredVisibleTextsTests, TheConsentPromptComesBeforeEverything) {
    const auto runtime = makeRuntime(twoActivities(), withTelemetry(capturingAdapter()));
    runtime->showStatistics();
    runtime->showSettings();
    runtime->requestActivityPresetDeletion(testID(1));
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("匿名使用改进", "参加匿名使用改进", "暂不参加"));
}

TEST_F(RequiredVisibleTextsTests, StatisticsComeBeforeAnOpenPreviewAndNameTheirRows) {
    const auto runtime = makeRuntime(twoActivities(), quickImages());
    runtime->beginShareImagePreview(false);
    runtime->showStatistics();
    const Texts rules = {"Tracking days",
                         "Tracking start",
                         "Tracking end",
                         "Days are counted within the selected month, from tracking start through today or tracking "
                         "end. Both the first and last day count.",
                         "Partial and complete records each count as one recorded day.",
                         "Partial records count as 0.5; complete records count as 1.",
                         "Days with partial records are shown separately."};
    Texts expected = {"Statistics", "Back to Calendar", "Monthly", "Choose statistics month"};
    expected.insert(expected.end(), rules.begin(), rules.end());
    expected.insert(expected.end(), {"Activity 1", "Activity 2"});
    EXPECT_EQ(requiredVisibleTexts(*runtime), expected);

    // With the picker open its header takes the place of the month control.
    runtime->showStatisticsPicker();
    expected[3] = runtime->statisticsPicker()->headerLabel;
    EXPECT_EQ(requiredVisibleTexts(*runtime), expected);

    // All time has no month control at all.
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    const auto lifetime = requiredVisibleTexts(*runtime);
    EXPECT_THAT(Texts(lifetime.begin(), lifetime.begin() + 4),
                ElementsAre("Statistics", "Back to Calendar", "All time", "Tracking days"));
    EXPECT_EQ(lifetime[6],
              "Days are counted from tracking start through today or tracking end. Both the first and last day count.");
}

TEST_F(RequiredVisibleTextsTests, StatisticsWithoutRowsNameTheEmptyList) {
    const auto runtime = makeRuntime(configuration());
    runtime->select(PrimaryPage::activity);
    runtime->showStatistics();
    EXPECT_EQ(requiredVisibleTexts(*runtime).back(), "No statistics for this month");
    EXPECT_EQ(requiredVisibleTexts(*runtime)[1], "Back to Activities");
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    EXPECT_EQ(requiredVisibleTexts(*runtime).back(), "No all-time statistics yet");
}

TEST_F(RequiredVisibleTextsTests, AnOpenPreviewComesBeforeSettingsWithItsFailures) {
    const auto runtime = makeRuntime(configuration(), failingSaves());
    runtime->showSettings();
    awaitTask(runtime->showShareImagePreview());
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Your month in view", "Save image", "Close image preview"));
    EXPECT_ANY_THROW(runtime->saveSharePNG(folder() / "March.png"));
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Your month in view", "Save image", "Close image preview",
                                                            "Image export failed. Please try again."));

    ApplicationRuntime::Dependencies failing;
    failing.shareImageRender = &failingRender;
    const auto failed = makeRuntime(configuration(), failing);
    EXPECT_ANY_THROW(awaitTask(failed->showShareImagePreview()));
    EXPECT_THAT(requiredVisibleTexts(*failed), ElementsAre("Your month in view", "Save image", "Close image preview",
                                                           "Image error", "Close this preview and try again."));
}

TEST_F(RequiredVisibleTextsTests, SettingsNeedTheirTitleOrTheirConfirmationWithoutItsDetail) {
    const auto runtime = makeRuntime(twoActivities());
    runtime->showSettings();
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Settings", "Close settings"));
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Clear history?", "Clear records", "Cancel"));
    runtime->requestHistoryClearing(HistoryClearingScope::all);
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Clear all data?", "Clear everything", "Cancel"));
}

TEST_F(RequiredVisibleTextsTests, ADeletionConfirmationQuotesTheActivityBeforeItsMessage) {
    const auto config = configuration();
    seed(config, [](LocalPersistence& store) {
        store.createActivityPreset(testID(1), "Run \"far\"", "#9B8ED0", 0, gregorianDay(2026, 1, 1));
    });
    const auto runtime = makeRuntime(config);
    runtime->select(PrimaryPage::activity);
    runtime->requestActivityPresetDeletion(testID(1));
    EXPECT_THAT(requiredVisibleTexts(*runtime),
                ElementsAre("Delete \"Run \"far\"\"? " + ApplicationRuntime::activityDeletionMessage, "Delete activity",
                            "Cancel"));
}

TEST_F(RequiredVisibleTextsTests, AnOpenDayNeedsOnlyTheAvailabilityOfRowsThatCannotBeRecorded) {
    const auto config = twoActivities();
    seed(config, [](LocalPersistence& store) {
        addActivity(store, 3, gregorianDay(2026, 1, 1));
        record(store, 3, gregorianDay(2026, 3, 4));
        store.deleteActivityPreset(testID(3), 2, gregorianDay(2026, 3, 5), std::nullopt);
    });
    const auto runtime = makeRuntime(config);
    runtime->activateCalendarDate(gregorianDay(2026, 3, 9));
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Daily records", "Close daily records"));
    runtime->closeDateInspector();
    runtime->activateCalendarDate(gregorianDay(2026, 3, 4));
    EXPECT_THAT(requiredVisibleTexts(*runtime),
                ElementsAre("Daily records", "Close daily records", "Available from Sunday, Mar 8, 2026",
                            "Activity 3, Activity deleted"));
}

TEST_F(RequiredVisibleTextsTests, AnOpenDayWithoutActivitiesPointsToTheActivitiesPage) {
    const auto runtime = makeRuntime(configuration());
    runtime->activateCalendarDate(gregorianDay(2026, 3, 4));
    EXPECT_THAT(requiredVisibleTexts(*runtime),
                ElementsAre("Daily records", "Close daily records", "No activities yet", "Go to Activities"));
}

TEST_F(RequiredVisibleTextsTests, TheCalendarPageNeedsTheSwitcherAndItsMonth) {
    const auto runtime = makeRuntime(twoActivities());
    runtime->showNextMonth();
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Activities", "Calendar", "Apr 2026"));
}

TEST_F(RequiredVisibleTextsTests, TheActivitiesPageNeedsItsNamesWithTheEditedOneInItsField) {
    const auto runtime = makeRuntime(twoActivities());
    runtime->select(PrimaryPage::activity);
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Activities", "Calendar", "Activity 1", "Activity 2"));

    runtime->beginActivityPresetEditing(testID(2));
    runtime->updateActivityPresetEditName("Activity 1");
    EXPECT_ANY_THROW(runtime->submitActivityPresetEdit());
    ASSERT_TRUE(runtime->activityValidationToastMessage().has_value());
    EXPECT_THAT(requiredVisibleTexts(*runtime),
                ElementsAre("Activities", "Calendar", "Activity 1", "Activity name, Activity 2",
                            *runtime->activityValidationToastMessage()));
}

TEST_F(RequiredVisibleTextsTests, AnEmptyActivitiesPageNeedsItsPlaceholderUntilANewActivityIsBeingAdded) {
    const auto runtime = makeRuntime(configuration());
    runtime->select(PrimaryPage::activity);
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Activities", "Calendar", "No activities yet"));
    runtime->beginActivityPresetCreation();
    EXPECT_THAT(requiredVisibleTexts(*runtime), ElementsAre("Activities", "Calendar", "Activity name, New activity"));
}

} // namespace
