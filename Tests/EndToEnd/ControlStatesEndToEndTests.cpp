#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceDebugText.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "EndToEnd/EndToEndTest.h"

#include <gmock/gmock.h>

// What the built program's acceptance run reads of its own controls, as a test driver meets it: help texts apart from
// what a screen reader hears besides, disabled controls that take a press and do nothing with it, and label searches
// that find controls by their labels alone. Today is 10 March 2026; "Activity 1" and "Activity 2" are tracked from
// today on.

namespace {

using testing::IsEmpty;

using Interaction = ApplicationAcceptanceInteraction;

class ControlStatesEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        seed(configuration(), [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 3, 10));
            addActivity(store, 2, gregorianDay(2026, 3, 10));
        });
    }

    static Interaction day(std::int64_t dayOfMonth) {
        return Interaction::ActivateCalendarDate{gregorianDay(2026, 3, dayOfMonth)};
    }

    // The failure text of a script whose step failed with `error`, as the run writes it.
    static std::string failedStep(const Interaction& step, const std::string& error) {
        return "Acceptance phase: interactions\nUnable to write acceptance report: "
               "MorrowleafKit.AcceptanceAccessibilityError.interactionFailed(" +
               AcceptanceDebugText::quoted(step.debugDescription()) + ", " + AcceptanceDebugText::quoted(error) + ")\n";
    }
};

// The day's records, the open day's date, a confirmation's message and a standing validation message are what the
// element tells a screen reader besides its name: none of them is a help text.
TEST_F(ControlStatesEndToEndTest, WhatAnElementTellsAScreenReaderBesidesIsNoHelp) {
    const VisibleApplicationState report = run({
        day(10),
        Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete},
        Interaction::VerifyNoHelp{"date-inspector-panel"},
        Interaction::ActivateControl{"Close daily records"},
        Interaction::VerifyNoHelp{"calendar-day:none:2026:3:10:ordinary"},
        Interaction::ActivateControl{"Open settings"},
        Interaction::ActivateControl{"Clear records only"},
        Interaction::VerifyNoHelp{"settings-confirmation-dialog"},
        Interaction::PressEscape{},
        Interaction::PressEscape{},
        Interaction::ActivateControl{"Activities"},
        Interaction::RequestActivityPresetDeletion{"Activity 2"},
        Interaction::VerifyNoHelp{"activity-deletion-dialog"},
        Interaction::PressEscape{},
        // A name in use: the editor stays open with its message.
        Interaction::RenameActivityPreset{"Activity 1", "Activity 2"},
        Interaction::VerifyNoHelp{"activity-edit-name:" + testID(1).uuidString()},
    });
    EXPECT_EQ(report.validationFeedback, std::optional<std::string>("This activity name is already in use"));
    EXPECT_EQ(report.activityRecords.size(), 1u);
}

// The check still sees the help a control does have.
TEST_F(ControlStatesEndToEndTest, AControlsHelpIsStillHelp) {
    const Interaction check = Interaction::VerifyNoHelp{"primary-page-switch"};
    EXPECT_EQ(
        failure({check}),
        failedStep(check, AcceptanceAccessibilityError::unexpectedHelp("primary-page-switch").debugDescription()));
}

// A day that shows a record is not labelled by it: searching for the activity's name on the calendar page finds no
// control at all, rather than the day.
TEST_F(ControlStatesEndToEndTest, ALabelSearchFindsNoDayByTheActivitiesItShows) {
    seed(configuration(), [](LocalPersistence& store) { record(store, 1, gregorianDay(2026, 3, 10)); });
    const Interaction check = Interaction::VerifyDisabledControls{{"Activity 1"}};
    EXPECT_EQ(failure({check}),
              failedStep(check, ApplicationAcceptanceError::controlNotFound("Activity 1").debugDescription()));
}

// Before the tracking start the day's buttons are disabled: the press is found, swallowed, and the step waits in vain.
TEST_F(ControlStatesEndToEndTest, ADisabledRecordingButtonSwallowsThePressAndTheStepTimesOut) {
    const Interaction recording = Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete};
    EXPECT_EQ(failure({day(9), recording}),
              failedStep(recording, AcceptanceAccessibilityError::interactionTimedOut().debugDescription()));
    const auto runtime = makeRuntime(childConfiguration());
    EXPECT_THAT(runtime->activityRecords(), IsEmpty());
}

// The milestone banner's share action lies under the open date inspector: disabled, it swallows the press and the
// preview never opens.
TEST_F(ControlStatesEndToEndTest, TheBannersShareActionUnderTheOpenInspectorSwallowsThePress) {
    const Interaction sharing = Interaction::ActivateControl{"Share your progress \u2192"};
    EXPECT_EQ(failure({day(10), Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete}, sharing},
                      withMilestones(childConfiguration())),
              failedStep(sharing, AcceptanceAccessibilityError::interactionTimedOut().debugDescription()));
}

} // namespace
