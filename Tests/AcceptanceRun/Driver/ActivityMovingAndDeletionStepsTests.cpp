/*
 * Runs the steps that move, delete and clear activities, and checks both the runtime's state and
 * the error text of refused steps. Each test starts on the activity page with three activities and
 * one record, and sends interactions through the base fixture's perform or failure. Deletion takes
 * two steps that share the runtime's pending confirmation: the request sets it and the confirming
 * step uses it up. Clearing works through the settings page, which the test has to open first.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "AcceptanceRun/Support/DriverStepTest.h"
#include "Core/ActivityPreset.h"

#include <gmock/gmock.h>

namespace {

using Interaction = ApplicationAcceptanceInteraction;
using testing::ElementsAre;

class ActivityStepTest : public DriverStepTest {
protected:
    void SetUp() override {
        seed(configuration(), [](LocalPersistence& store) {
            for (int number = 1; number <= 3; ++number) {
                addActivity(store, number, gregorianDay(2026, 3, 1));
            }
            // The one record belongs to Activity 2, the activity that gets deleted below, so the
            // tests can see whether its history survives the deletion.
            record(store, 2, gregorianDay(2026, 3, 2));
        });
        show(configuration());
        runtime().select(PrimaryPage::activity);
        settle();
    }

    // Names come in the runtime's own order, so a single ElementsAre checks both which activities
    // exist and where they stand.
    std::vector<std::string> names() {
        std::vector<std::string> result;
        for (const VisibleActivityPreset& preset : runtime().activityPresets()) {
            result.push_back(preset.name);
        }
        return result;
    }
};

TEST_F(ActivityStepTest, AMoveIsStoredBeforeTheStepEndsAndABadNameOrIndexCallsNothing) {
    // The index counts from zero and is the place the activity ends up in: Activity 2 goes from 1
    // to 0 and pushes Activity 1 down.
    perform(Interaction::MoveActivityPreset{"Activity 2", 0});
    EXPECT_THAT(names(), ElementsAre("Activity 2", "Activity 1", "Activity 3"));
    // Where it already is: moved all the same, nothing changes.
    perform(Interaction::MoveActivityPreset{"Activity 3", 2});

    // With three activities the valid indices are 0 to 2, so 3 and -1 fall just outside either
    // end. A bad index gives the same error as an unknown name, and that error carries the name.
    for (const auto& [name, index] : std::vector<std::pair<std::string, std::int64_t>>{
             {"Activity 1", 3}, {"Activity 1", -1}, {"Activity 4", 0}, {"activity 1", 0}, {"Activity 1 ", 0}}) {
        EXPECT_EQ(failure(Interaction::MoveActivityPreset{name, index}),
                  AcceptanceAccessibilityError::textFieldNotFound(name).debugDescription())
            << name << " " << index;
    }
    EXPECT_THAT(names(), ElementsAre("Activity 2", "Activity 1", "Activity 3"));
    // The refusals reach the caller as errors only and leave no validation message on the page.
    EXPECT_FALSE(runtime().activityValidationFeedback());
}

TEST_F(ActivityStepTest, ADeletionAskedOnTheRowIsConfirmedOnceAndTheRecordsStayAsHistory) {
    EXPECT_EQ(failure(Interaction::RequestActivityPresetDeletion{"Activity 9"}),
              std::string(ActivityPresetManagementError::presetNotFound().what()));
    // Confirming with no request pending gives the same error as asking for an unknown activity.
    EXPECT_EQ(failure(Interaction::ConfirmActivityPresetDeletion{}),
              std::string(ActivityPresetManagementError::presetNotFound().what()));
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());

    perform(Interaction::RequestActivityPresetDeletion{"Activity 2"});
    ASSERT_TRUE(runtime().activityPresetDeletionConfirmation());
    EXPECT_EQ(runtime().activityPresetDeletionConfirmation()->activitySeriesID, testID(2));
    // The request alone removes nothing; the list stays whole until the confirmation.
    EXPECT_THAT(names(), ElementsAre("Activity 1", "Activity 2", "Activity 3"));

    perform(Interaction::ConfirmActivityPresetDeletion{});
    EXPECT_THAT(names(), ElementsAre("Activity 1", "Activity 3"));
    EXPECT_FALSE(runtime().activityPresetDeletionConfirmation());
    ASSERT_EQ(runtime().endedActivitySeries().size(), 1u);
    // The record of 2 March still counts although its activity has left the list.
    EXPECT_EQ(runtime().recordingDayTotal(), 1);
    // Nothing left to confirm.
    EXPECT_EQ(failure(Interaction::ConfirmActivityPresetDeletion{}),
              std::string(ActivityPresetManagementError::presetNotFound().what()));
}

TEST_F(ActivityStepTest, ClearingGoesThroughTheSettingsPagesConfirmation) {
    // The page is not opened for the step.
    EXPECT_EQ(failure(Interaction::ClearHistoryThroughSettings{}),
              ApplicationAcceptanceError::controlNotFound("history-clearing:history-only").debugDescription());
    EXPECT_EQ(failure(Interaction::ClearAllDataThroughSettings{}),
              ApplicationAcceptanceError::controlNotFound("history-clearing:all-data").debugDescription());

    // An ended activity with its record, so that every kind of history is there.
    perform(Interaction::RequestActivityPresetDeletion{"Activity 2"});
    perform(Interaction::ConfirmActivityPresetDeletion{});
    ASSERT_EQ(runtime().endedActivitySeries().size(), 1u);
    const auto openSettings = [this] {
        runtime().showSettings();
        settle();
    };
    openSettings();

    // Both scopes asked and cancelled: nothing cleared, the page stays.
    perform(Interaction::VerifyHistoryClearingConfirmation{});
    EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
    EXPECT_TRUE(runtime().isSettingsPresented());
    // The scope keeps its value after the cancel, so it shows the scope asked last.
    EXPECT_EQ(runtime().historyClearingScope(), HistoryClearingScope::all);
    EXPECT_EQ(runtime().endedActivitySeries().size(), 1u);
    EXPECT_EQ(runtime().recordingDayTotal(), 1);

    perform(Interaction::ClearHistoryThroughSettings{});
    EXPECT_TRUE(runtime().endedActivitySeries().empty());
    EXPECT_TRUE(runtime().activityRecords().empty());
    // The history scope takes the ended activity and the records but spares the current
    // activities, which go only with the all-data step at the end.
    EXPECT_THAT(names(), ElementsAre("Activity 1", "Activity 3"));
    // Nothing left to clear: done once the confirmation has gone.
    openSettings();
    perform(Interaction::ClearHistoryThroughSettings{});

    openSettings();
    perform(Interaction::ClearAllDataThroughSettings{});
    EXPECT_TRUE(runtime().activityPresets().empty());
}

} // namespace
