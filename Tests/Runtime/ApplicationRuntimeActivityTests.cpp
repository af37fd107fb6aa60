/*
 * Drives activity creation, editing, moving and deletion through an ApplicationRuntime over a
 * seeded store, and compares the visible state after each step. A change is made either by a
 * direct call or by an edit session, which is begun, updated field by field, then submitted,
 * finished from outside or deleted. A refused change throws ActivityPresetManagementError and
 * normally leaves a message plus a toast with a fresh identifier, so the tests keep the old
 * identifier to tell a repeated toast from an untouched one. Store faults are injected one save at
 * a time to separate refusals from failures to persist.
 */
#include "Support/RuntimeTestSupport.h"

#include <gmock/gmock.h>

namespace {

using Refusal = ActivityPresetManagementError::Case;

// Seeding comes before the runtime is made, so both activities are already there when a test takes
// its first step. Their colours lie outside the palette used for new activities, which leaves the
// whole palette free.
class ApplicationRuntimeActivityTests : public RuntimeTest {
protected:
    // Activities 1 and 2 ("#100001", "#100002"), tracked from January; the runtime shows the activities page.
    std::unique_ptr<ApplicationRuntime> activitiesPage(const ApplicationConfiguration& config) {
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            addActivity(store, 2, gregorianDay(2026, 1, 1));
        });
        auto runtime = makeRuntime(config);
        // The activities page must be selected here because editors do not open from another page;
        // a test that skipped this would see its begin calls ignored.
        runtime->select(PrimaryPage::activity);
        return runtime;
    }

    std::unique_ptr<ApplicationRuntime> activitiesPage() { return activitiesPage(configuration()); }
};

// What the person sees of a refusal: the editor's message and the toast, which must agree.
std::optional<std::string> shownMessage(const ApplicationRuntime& runtime) {
    // The check is non-fatal, so the message is still returned and the caller's own comparison
    // runs too. When nothing is shown both sides are nullopt, which also counts as agreement.
    EXPECT_EQ(runtime.activityValidationFeedback(), runtime.activityValidationToastMessage());
    return runtime.activityValidationFeedback();
}

// Keeps the runtime's order, so a comparison with ElementsAre checks the position of the
// activities as well as their names.
std::vector<std::string> names(const ApplicationRuntime& runtime) {
    std::vector<std::string> result;
    for (const auto& preset : runtime.activityPresets()) {
        result.push_back(preset.name);
    }
    return result;
}

// Follows one session from ignored openings to a submit. Ignored calls are silent: a thrown
// refusal would end the test, so the state checks after them are enough.
TEST_F(ApplicationRuntimeActivityTests, OneEditorAtATimeOnlyOnTheActivitiesPage) {
    const auto runtime = activitiesPage();
    // On the calendar page neither way of opening an editor has an effect, even though activity 1
    // exists.
    runtime->select(PrimaryPage::calendar);
    runtime->beginActivityPresetCreation();
    runtime->beginActivityPresetEditing(testID(1));
    EXPECT_FALSE(runtime->isActivityPresetEditing());

    runtime->select(PrimaryPage::activity);
    // Now the page is right but the activity is unknown. Opening is ignored rather than refused
    // with presetNotFound, unlike renaming or moving an unknown activity.
    runtime->beginActivityPresetEditing(testID(9));
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    runtime->beginActivityPresetEditing(testID(1));
    // For an existing activity the session's own identifier and its activitySeriesID are the same.
    // A new activity's session has an identifier too, but no activitySeriesID until it is stored.
    const VisibleActivityPresetEditSession editing{testID(1), testID(1), "Activity 1", "#100001"};
    EXPECT_EQ(runtime->activityPresetEditSession(), editing);
    // A second opening must not replace the session, or text already typed for activity 1 would be
    // lost.
    runtime->beginActivityPresetCreation();
    runtime->beginActivityPresetEditing(testID(2));
    EXPECT_EQ(runtime->activityPresetEditSession(), editing);

    // The open editor holds the page: no page switch, no settings, no statistics.
    runtime->select(PrimaryPage::calendar);
    runtime->showSettings();
    runtime->showStatistics();
    EXPECT_EQ(runtime->selectedPage(), PrimaryPage::activity);
    EXPECT_FALSE(runtime->isSettingsPresented() || runtime->isStatisticsPresented());
    EXPECT_EQ(runtime->presentedMainContent(), "Activities");

    // Typing replaces one field as typed; the store normalises on submit.
    runtime->updateActivityPresetEditName("  Reading ");
    // Typed without the hash and in lower case: the session keeps "c884a8", and the stored
    // activity reads "#C884A8" after the submit. The name loses its outer spaces in the same way.
    runtime->updateActivityPresetEditColor("c884a8");
    EXPECT_EQ(runtime->activityPresetEditSession(),
              (VisibleActivityPresetEditSession{testID(1), testID(1), "  Reading ", "c884a8"}));
    EXPECT_EQ(runtime->submitActivityPresetEdit(), testID(1));
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    EXPECT_EQ(runtime->activityPresets()[0].name, "Reading");
    EXPECT_EQ(runtime->activityPresets()[0].colorHex, "#C884A8");
    // A late keystroke after the editor closed must not bring a session back.
    runtime->updateActivityPresetEditName("ignored");
    EXPECT_FALSE(runtime->isActivityPresetEditing());

    // Without an editor there is nothing to submit or delete, and no message.
    const Uuid toast = runtime->activityValidationToastID();
    EXPECT_EQ(failure<ActivityPresetManagementError>([&] { runtime->submitActivityPresetEdit(); }),
              Refusal::presetNotFound);
    EXPECT_EQ(failure<ActivityPresetManagementError>([&] { runtime->deleteActivityPresetEditSession(); }),
              Refusal::presetNotFound);
    // Finishing from outside tolerates a missing editor, whereas submit and delete throw. A click
    // elsewhere on the page therefore needs no check beforehand.
    runtime->finishActivityPresetEditFromOutside();
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_EQ(runtime->activityValidationToastID(), toast);

    // The date inspector's way to the activities page closes the inspector.
    runtime->select(PrimaryPage::calendar);
    // 9 March is on the shown grid and is the day before the test's today, so the inspector opens
    // and there is something to close.
    runtime->activateCalendarDate(gregorianDay(2026, 3, 9));
    runtime->showActivityPresetsFromDateInspector();
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    EXPECT_EQ(runtime->selectedPage(), PrimaryPage::activity);
}

// Looks at the colour a creation session starts with, for several sets of colours already in use.
// The session is never submitted, so the store keeps just the seeded activities.
TEST_F(ApplicationRuntimeActivityTests, ANewActivityIsOfferedTheFirstPaletteColourNoActivityWears) {
    // Each row gives the colours in use and the colour expected. With the first two taken the
    // third is offered; with "#495C78" and "#9B8ED0" taken the choice is the second, so the order
    // of use does not matter. When all seven are taken the choice returns to the first, which is
    // then a duplicate until the person picks another.
    const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
        {{}, "#9B8ED0"},
        {{"#9B8ED0", "#E4B96B"}, "#B5CF71"},
        {{"#495C78", "#9B8ED0"}, "#E4B96B"},
        {{"#9B8ED0", "#E4B96B", "#B5CF71", "#75BCA1", "#76A8CC", "#495C78", "#C884A8"}, "#9B8ED0"},
    };
    int store = 0;
    for (const auto& [worn, offered] : cases) {
        SCOPED_TRACE(offered);
        auto config = configuration();
        // Each case gets its own numbered folder, 1 to 4, because activities left from an earlier
        // case would take colours and change the offer.
        config.storeURL = folder() / std::to_string(++store) / "Morrowleaf.store";
        // The init-capture gives the lambda an ordinary reference to use, since C++17 does not let
        // a lambda capture a structured binding directly.
        seed(config, [&, &worn = worn](LocalPersistence& persistence) {
            for (std::size_t index = 0; index < worn.size(); ++index) {
                // Identifiers start at 1 while names and the index argument start at 0: the first
                // activity is testID(1) named "A0". The names must differ because a name in use is
                // refused.
                persistence.createActivityPreset(
                    testID(static_cast<int>(index) + 1), std::string("A").append(std::to_string(index)),
                    std::string(worn[index]), static_cast<std::int64_t>(index), gregorianDay(2026, 1, 1));
            }
        });
        const auto runtime = makeRuntime(config);
        runtime->select(PrimaryPage::activity);
        runtime->beginActivityPresetCreation();
        const auto session = runtime->activityPresetEditSession();
        // A fatal check, because the lines below dereference the session.
        ASSERT_TRUE(session.has_value());
        EXPECT_EQ(session->activitySeriesID, std::nullopt);
        EXPECT_EQ(session->name, "");
        EXPECT_EQ(session->colorHex, offered);
    }
}

// Runs ten refusals in a row on one runtime without resetting it, so the counts at the end also
// depend on the order of the table.
TEST_F(ApplicationRuntimeActivityTests, EachRefusalShowsItsMessageWithANewToastAndChangesNothing) {
    const auto runtime = activitiesPage();
    // A copy, not a view of the runtime's list, so the comparison at the end can reveal a change
    // made by any of the cases.
    const auto presets = runtime->activityPresets();
    // Both counters start after the page is set up, so they count just the notifications of the
    // refusals below.
    SignalCount feedbackChanges(*runtime, &ApplicationRuntime::activityValidationFeedbackChanged);
    SignalCount toastChanges(*runtime, &ApplicationRuntime::activityValidationToastIDChanged);
    struct Case {
        const char* name;
        std::function<void()> action;
        Refusal refusal;
        std::string message;
    };
    // Names are compared without outer spaces and letter case, so " ACTIVITY 1 " meets "Activity
    // 1"; colours are compared after normalising, so "100001" meets "#100001". With two activities
    // the valid positions are 0 and 1, which makes 2 and -1 the nearest refused ones. Cases with
    // equal messages must stay next to each other for the count of message changes to test
    // anything.
    const std::vector<Case> cases = {
        {"blank name", [&] { runtime->createActivityPreset(" \n\t", "#9B8ED0"); }, Refusal::nameRequired,
         "Enter an activity name"},
        {"name in use", [&] { runtime->createActivityPreset(" ACTIVITY 1 ", "#9B8ED0"); }, Refusal::duplicateName,
         "This activity name is already in use"},
        {"rename to a name in use", [&] { runtime->renameActivityPreset(testID(2), "activity 1"); },
         Refusal::duplicateName, "This activity name is already in use"},
        {"colour in use", [&] { runtime->createActivityPreset("New", "100001"); }, Refusal::duplicateColor,
         "This color is already in use"},
        {"recolour to a colour in use", [&] { runtime->recolorActivityPreset(testID(2), "#100001"); },
         Refusal::duplicateColor, "This color is already in use"},
        {"no colour", [&] { runtime->createActivityPreset("New", "lavender"); }, Refusal::invalidColor,
         "Choose a valid color"},
        {"unknown activity renamed", [&] { runtime->renameActivityPreset(testID(9), "New"); }, Refusal::presetNotFound,
         "Activity not found"},
        {"unknown activity moved", [&] { runtime->moveActivityPreset(testID(9), 0); }, Refusal::presetNotFound,
         "Activity not found"},
        {"past the end", [&] { runtime->moveActivityPreset(testID(1), 2); }, Refusal::invalidOrder,
         "Unable to move the activity to this position"},
        {"before the start", [&] { runtime->moveActivityPreset(testID(1), -1); }, Refusal::invalidOrder,
         "Unable to move the activity to this position"},
    };
    int distinctMessages = 0;
    std::optional<std::string> previousMessage;
    for (const auto& refusalCase : cases) {
        SCOPED_TRACE(refusalCase.name);
        // Taken anew for each case, so a toast is compared with the one directly before it.
        const Uuid toast = runtime->activityValidationToastID();
        EXPECT_EQ(failure<ActivityPresetManagementError>(refusalCase.action), refusalCase.refusal);
        EXPECT_EQ(shownMessage(*runtime), refusalCase.message);
        // A repeated message still restarts the toast.
        EXPECT_NE(runtime->activityValidationToastID(), toast);
        // Adds one when the message differs from the one before; the first case counts because
        // nullopt equals no string. The ten cases give six changes: name required, name in use,
        // colour in use, invalid colour, not found and invalid position. So ten toast
        // notifications stand against six of the message.
        distinctMessages += previousMessage == refusalCase.message ? 0 : 1;
        previousMessage = refusalCase.message;
    }
    EXPECT_EQ(toastChanges.count, static_cast<int>(cases.size()));
    // The message itself notifies only when it changes.
    EXPECT_EQ(feedbackChanges.count, distinctMessages);
    EXPECT_EQ(runtime->activityPresets(), presets);
}

// A message has an owner: the new-activity editor, an activity's name, or an activity's position
// and colour together. A successful change clears the message of its own owner and leaves the
// others alone; opening an editor clears whatever is shown.
TEST_F(ApplicationRuntimeActivityTests, AMessageBelongsToTheEditorThatMadeTheChange) {
    const auto runtime = activitiesPage();
    const Uuid first = testID(1);
    const Uuid second = testID(2);
    const std::string moveMessage = "Unable to move the activity to this position";
    const std::string nameMessage = "Enter an activity name";

    // A refused move of the first activity is cleared by its successful recolour.
    EXPECT_ANY_THROW(runtime->moveActivityPreset(first, 5));
    EXPECT_EQ(shownMessage(*runtime), moveMessage);
    runtime->recolorActivityPreset(first, "#9B8ED0");
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);

    // A name message survives a move or recolour of its own activity and any change of another one; the
    // activity's successful rename clears it.
    EXPECT_ANY_THROW(runtime->renameActivityPreset(first, " "));
    // The two moves cancel out: moving the first activity to 1 gives second, first, and moving the
    // second to 1 restores first, second. The final check of the names relies on this order.
    runtime->moveActivityPreset(first, 1);
    runtime->recolorActivityPreset(first, "#E4B96B");
    runtime->renameActivityPreset(second, "Walking");
    runtime->moveActivityPreset(second, 1);
    EXPECT_EQ(shownMessage(*runtime), nameMessage);
    const Uuid toast = runtime->activityValidationToastID();
    runtime->renameActivityPreset(first, "Reading");
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    // Clearing restarts the toast too.
    EXPECT_NE(runtime->activityValidationToastID(), toast);
    // So does a duplicate-name message.
    EXPECT_ANY_THROW(runtime->renameActivityPreset(first, "walking"));
    runtime->recolorActivityPreset(first, "#C884A8");
    EXPECT_EQ(shownMessage(*runtime), "This activity name is already in use");

    // A message of the new-activity editor survives whatever an activity's row or editor does.
    EXPECT_ANY_THROW(runtime->createActivityPreset("", "#75BCA1"));
    runtime->recolorActivityPreset(first, "#B5CF71");
    runtime->renameActivityPreset(first, "Reading more");
    EXPECT_EQ(shownMessage(*runtime), nameMessage);
    // Opening an editor clears any message.
    runtime->beginActivityPresetEditing(first);
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    // Creates directly while the first activity's editor is open. The refusal belongs to the
    // new-activity editor, so the successful submit below closes the open editor without clearing
    // it.
    EXPECT_ANY_THROW(runtime->createActivityPreset("Walking", "#75BCA1"));
    runtime->updateActivityPresetEditName("Reading again");
    runtime->submitActivityPresetEdit();
    EXPECT_EQ(shownMessage(*runtime), "This activity name is already in use");
    // ... until the new-activity editor succeeds.
    const Uuid created = runtime->createActivityPreset("Swimming", "#75BCA1");
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    // A new activity goes to the end of the list, and the returned identifier is the one it is
    // stored under.
    EXPECT_EQ(runtime->activityPresets().back().id, created);

    // An editor's refused submit keeps it open with its message; its successful one clears it.
    runtime->beginActivityPresetEditing(second);
    // Clashes with "Swimming", created a few lines above.
    runtime->updateActivityPresetEditName("swimming");
    EXPECT_EQ(failure<ActivityPresetManagementError>([&] { runtime->submitActivityPresetEdit(); }),
              Refusal::duplicateName);
    EXPECT_TRUE(runtime->isActivityPresetEditing());
    EXPECT_EQ(shownMessage(*runtime), "This activity name is already in use");
    // The session is still the same one after the refusal, so correcting the name and submitting
    // again is enough.
    runtime->updateActivityPresetEditName("Walking far");
    EXPECT_EQ(runtime->submitActivityPresetEdit(), second);
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);

    // A store failure is no refusal: it clears the message, shows none and reaches the caller.
    EXPECT_ANY_THROW(runtime->renameActivityPreset(first, ""));
    // The fault hits the next save, so it is armed after the refused rename and directly before
    // the rename that should reach the store.
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    const Uuid beforeFailure = runtime->activityValidationToastID();
    EXPECT_THROW(runtime->renameActivityPreset(first, "Stored nowhere"), std::exception);
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_NE(runtime->activityValidationToastID(), beforeFailure);
    // The first activity still has the name from its last successful submit, so the failed rename
    // left no trace in the runtime either.
    EXPECT_THAT(names(*runtime), testing::ElementsAre("Reading again", "Walking far", "Swimming"));
}

// Leaving an editor from outside never throws here, even when the change is refused; the result is
// read from the session, the message and the list.
TEST_F(ApplicationRuntimeActivityTests, AnEditorLeftByClickingOutsideDropsABlankNewActivityAndSubmitsTheRest) {
    const auto runtime = activitiesPage();
    runtime->beginActivityPresetCreation();
    // Spaces and a line break count as blank. The new activity is dropped without the message that
    // a plain submit of a blank name would give.
    runtime->updateActivityPresetEditName(" \n ");
    runtime->finishActivityPresetEditFromOutside();
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_EQ(runtime->activityPresets().size(), 2u);

    runtime->beginActivityPresetCreation();
    // The identifier is fixed when the editor opens and must survive the refusal, as the activity
    // is later stored under it.
    const Uuid id = runtime->activityPresetEditSession()->id;
    // Differs from "Activity 2" just in letter case, so the name is refused and the editor stays
    // open with the text as typed.
    runtime->updateActivityPresetEditName("activity 2");
    const Uuid toast = runtime->activityValidationToastID();
    runtime->finishActivityPresetEditFromOutside();
    EXPECT_EQ(runtime->activityPresetEditSession()->name, "activity 2");
    EXPECT_EQ(shownMessage(*runtime), "This activity name is already in use");
    EXPECT_NE(runtime->activityValidationToastID(), toast);

    runtime->updateActivityPresetEditName(" Reading ");
    runtime->finishActivityPresetEditFromOutside();
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    const auto& created = runtime->activityPresets().back();
    EXPECT_EQ(created.id, id);
    EXPECT_EQ(created.name, "Reading");
    // The seeded activities wear "#100001" and "#100002", so the first palette colour was free
    // when the editor opened, and it was not edited since.
    EXPECT_EQ(created.colorHex, "#9B8ED0");
    // Tracking starts today.
    EXPECT_EQ(created.trackingStart, gregorianDay(2026, 3, 10));

    // An existing activity's editor is submitted even with a blank name, and refused.
    runtime->beginActivityPresetEditing(testID(1));
    runtime->updateActivityPresetEditName("");
    runtime->finishActivityPresetEditFromOutside();
    EXPECT_TRUE(runtime->isActivityPresetEditing());
    EXPECT_EQ(shownMessage(*runtime), "Enter an activity name");

    // Deleting a new activity's editor discards it and its message.
    runtime->updateActivityPresetEditName("Activity 1");
    runtime->submitActivityPresetEdit();
    runtime->beginActivityPresetCreation();
    // The name is still empty, and an explicit submit does refuse that. It leaves the message
    // which the deletion below must remove.
    EXPECT_ANY_THROW(runtime->submitActivityPresetEdit());
    runtime->deleteActivityPresetEditSession();
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), std::nullopt);
    // Two seeded activities and "Reading"; the discarded one was never stored, which is also why
    // no confirmation was asked for.
    EXPECT_EQ(runtime->activityPresets().size(), 3u);
}

// Takes a deletion through request, cancel, failed confirm and successful confirm, then looks at
// what is left of the activity on its days and in the store.
TEST_F(ApplicationRuntimeActivityTests, ADeletedActivityKeepsItsRecordsAsReadOnlyHistory) {
    // Titles must be on, or the runtime would show no recognition and the checks that it outlives
    // the deletion could not be made.
    const auto config = withMilestones(configuration());
    seed(config, [&](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        addActivity(store, 2, gregorianDay(2026, 1, 1));
        record(store, 1, gregorianDay(2026, 3, 1), CompletionLevel::partial);
        record(store, 1, gregorianDay(2026, 3, 2));
        // An hour old, so well within the day for which a recognition is shown. Its threshold of 1
        // is met by the two recorded days, and would no longer be met if the deletion dropped
        // them.
        store.replaceMilestoneRecognition(PersistedMilestoneRecognition{1, now.addingSeconds(-3600), false});
    });
    const auto runtime = makeRuntime(config);
    runtime->select(PrimaryPage::activity);
    const auto shownMilestone = runtime->milestoneRecognition(now);
    ASSERT_TRUE(shownMilestone.has_value());

    // Deleting from the editor asks first, keeping the editor open; cancelling goes back to it.
    runtime->beginActivityPresetEditing(testID(1));
    runtime->deleteActivityPresetEditSession();
    const VisibleActivityPresetDeletionConfirmation confirmation{
        testID(1), "Activity 1",
        "Existing records will be preserved as read-only history. No records will be deleted."};
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), confirmation);
    EXPECT_TRUE(runtime->isActivityPresetEditing());
    runtime->cancelActivityPresetDeletion();
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), std::nullopt);
    EXPECT_TRUE(runtime->isActivityPresetEditing());

    // Nothing to confirm, or an unknown activity: refused without a message.
    const Uuid toast = runtime->activityValidationToastID();
    EXPECT_EQ(failure<ActivityPresetManagementError>([&] { runtime->confirmActivityPresetDeletion(); }),
              Refusal::presetNotFound);
    EXPECT_EQ(failure<ActivityPresetManagementError>([&] { runtime->requestActivityPresetDeletion(testID(9)); }),
              Refusal::presetNotFound);
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), std::nullopt);
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_EQ(runtime->activityValidationToastID(), toast);

    // A failed deletion keeps the confirmation and the activity, and shows no message.
    runtime->deleteActivityPresetEditSession();
    const auto before = storeDump(storePath());
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingCommit);
    EXPECT_THROW(runtime->confirmActivityPresetDeletion(), std::exception);
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), confirmation);
    EXPECT_EQ(runtime->activityPresets().size(), 2u);
    EXPECT_EQ(shownMessage(*runtime), std::nullopt);
    EXPECT_EQ(storeDump(storePath()), before);

    // Works without a new request because the failed attempt kept the confirmation. Success closes
    // the confirmation and the editor together.
    runtime->confirmActivityPresetDeletion();
    EXPECT_EQ(runtime->activityPresetDeletionConfirmation(), std::nullopt);
    EXPECT_FALSE(runtime->isActivityPresetEditing());
    EXPECT_THAT(names(*runtime), testing::ElementsAre("Activity 2"));
    ASSERT_EQ(runtime->endedActivitySeries().size(), 1u);
    EXPECT_EQ(runtime->endedActivitySeries()[0].activitySeriesID, testID(1));
    // Tracking ends today, 10 March, and not on the last recorded day, 2 March.
    EXPECT_EQ(runtime->endedActivitySeries()[0].trackingEnd, gregorianDay(2026, 3, 10));
    ASSERT_EQ(runtime->historySnapshots().size(), 2u);
    EXPECT_EQ(runtime->historySnapshots()[0].completionLevel, CompletionLevel::partial);
    // The days stay recorded, so the milestone stays, in the store too.
    EXPECT_EQ(runtime->recordingDayTotal(), 2);
    EXPECT_EQ(runtime->milestoneRecognition(now), shownMilestone);
    EXPECT_TRUE(storedMilestone(config).has_value());

    // The history is shown on its days and cannot be recorded.
    runtime->select(PrimaryPage::calendar);
    runtime->activateCalendarDate(gregorianDay(2026, 3, 1));
    // Activity 2 was tracked on 1 March and comes first as a recordable row; the deleted activity
    // follows with the level it had that day.
    const auto rows = runtime->dateInspector()->rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].activitySeriesID, testID(1));
    EXPECT_TRUE(rows[1].isHistorySnapshot);
    EXPECT_FALSE(rows[1].isRecordable);
    EXPECT_EQ(rows[1].completionLevel, CompletionLevel::partial);
    // The inspector is open on a past day, so the refusal comes from the activity being deleted
    // and not from the date.
    EXPECT_EQ(
        failure<ActivityRecordingError>([&] { runtime->setCompletionLevel(CompletionLevel::complete, testID(1)); }),
        ActivityRecordingError::Case::activityPresetNotFound);
    EXPECT_EQ(failure<ActivityRecordingError>([&] { runtime->clearActivityRecord(testID(1)); }),
              ActivityRecordingError::Case::activityPresetNotFound);
    EXPECT_EQ(runtime->historySnapshots().size(), 2u);

    // The name and colour are free again.
    runtime->select(PrimaryPage::activity);
    // Neither call argument is refused as a duplicate although the history still carries both. The
    // result is a new activity at the end of the list, not the old one revived.
    runtime->createActivityPreset("Activity 1", "#100001");
    EXPECT_THAT(names(*runtime), testing::ElementsAre("Activity 2", "Activity 1"));
}

} // namespace
