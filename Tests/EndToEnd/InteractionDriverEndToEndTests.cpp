/*
 * Runs scripts of interactions in the built program and checks either the state reported at the
 * end or the text of the failure. Each call of run or failure launches the program anew, so a
 * script first creates the activities it needs and moves to the right page. The report shows only
 * the final state; what must hold midway is checked by Verify steps inside the script, or by a
 * later press that needs the control an earlier one brought up.
 */
#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"
#include "Runtime/CalendarNavigationError.h"

#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

using Interaction = ApplicationAcceptanceInteraction;
using Script = std::vector<Interaction>;

// Scripts of the interaction driver run by the built program through the launcher, each read back from its report,
// or from the failure the launcher reports.
class InteractionDriverEndToEndTest : public EndToEndTest {
protected:
    // The step converts to Interaction on return, so a call can stand among the other steps in a
    // script's braces.
    static Interaction day(std::int64_t year, std::int64_t month, std::int64_t dayOfMonth) {
        return Interaction::ActivateCalendarDate{gregorianDay(year, month, dayOfMonth)};
    }

    // Goes from the name to the preset's id and from there to the record of that series on the
    // date. The result is empty both when no preset has the name and when it has no record that
    // day, so a test expecting an empty level must check separately that the preset exists.
    static std::optional<CompletionLevel> levelOf(const VisibleApplicationState& report, const std::string& name,
                                                  const CalendarDate& date) {
        for (const VisibleActivityPreset& preset : report.activityPresets) {
            if (preset.name != name) {
                continue;
            }
            for (const VisibleActivityRecord& record : report.activityRecords) {
                if (record.activitySeriesID == preset.id && record.date == date) {
                    return record.completionLevel;
                }
            }
        }
        return std::nullopt;
    }
};

TEST_F(InteractionDriverEndToEndTest, ActivitiesAreCreatedAndADayIsRecordedCompletePartialAndCleared) {
    // Walking is set twice to show that the second level replaces the first, and Swimming is set
    // and then cleared. The last day opened is 9 March, which is therefore the one the report has
    // selected.
    const VisibleApplicationState report = run({
        Interaction::ActivateControl{"Activities"},
        Interaction::CreateActivityPreset{"Reading", "#9B8ED0"},
        Interaction::CreateActivityPreset{"Walking", "e4b96b"},
        Interaction::CreateActivityPreset{"Swimming", "#B5CF71"},
        Interaction::ActivateControl{"Calendar"},
        day(2026, 3, 10),
        Interaction::SetCompletionLevel{"Reading", CompletionLevel::complete},
        Interaction::SetCompletionLevel{"Walking", CompletionLevel::complete},
        Interaction::SetCompletionLevel{"Walking", CompletionLevel::partial},
        Interaction::SetCompletionLevel{"Swimming", CompletionLevel::complete},
        Interaction::ClearActivityRecord{"Swimming"},
        Interaction::VerifyKeyboardFocus{{"Close daily records"}},
        // Before the activities' tracking start the day's buttons are disabled and a press records nothing.
        Interaction::ActivateControl{"Close daily records"},
        day(2026, 3, 9),
        Interaction::VerifyDisabledControls{{"Complete, Reading", "Partial, Walking"}},
    });

    // An assertion rather than an expectation, because the next line indexes the list. It also
    // shows that Swimming kept its preset when its record was cleared.
    ASSERT_THAT(report.activityPresets, SizeIs(3));
    // Entered as "e4b96b": the colour comes back with a leading # and in capitals.
    EXPECT_EQ(report.activityPresets[1].colorHex, "#E4B96B");
    const CalendarDate today = gregorianDay(2026, 3, 10);
    EXPECT_EQ(levelOf(report, "Reading", today), CompletionLevel::complete);
    EXPECT_EQ(levelOf(report, "Walking", today), CompletionLevel::partial);
    EXPECT_EQ(levelOf(report, "Swimming", today), std::nullopt);
    // Reading and Walking have one record each; Walking's two levels did not make two.
    EXPECT_THAT(report.activityRecords, SizeIs(2));
    EXPECT_EQ(report.selectedCalendarDate, gregorianDay(2026, 3, 9));
    // Days are counted, not records: both records fall on 10 March.
    EXPECT_EQ(report.recordingDayTotal, 1);
}

TEST_F(InteractionDriverEndToEndTest, DaysAndMonthsAreReachedToTheRangeEdgesAndNoFurther) {
    // The fields are era, year, month and whether it is a leap month.
    const YearMonth firstMonth{std::nullopt, 1977, 1, false};
    const VisibleApplicationState report = run({
        // A later day opens nothing; a day of the next month in the grid switches to that month.
        day(2026, 3, 20),
        day(2026, 4, 2),
        Interaction::VerifyKeyboardFocus{{"Open settings", "View statistics"}},
        Interaction::SelectCalendarMonth{YearMonth{std::nullopt, 2076, 12, false}},
        Interaction::SelectCalendarMonth{firstMonth},
        Interaction::ResizeWindow{1000, 700},
    });
    // The report shows just the last month selected; that December 2076 was accepted too follows
    // from the script not having failed there.
    EXPECT_EQ(report.selectedMonth, firstMonth);
    EXPECT_EQ(report.selectedCalendarDate, std::nullopt);

    // One month before January 1977, which the script above could still select.
    const YearMonth beyond{std::nullopt, 1976, 12, false};
    EXPECT_THAT(failure({Interaction::SelectCalendarMonth{beyond}}),
                HasSubstr(CalendarNavigationError::invalidMonth(beyond).what()));
    // The program opens on March 2026. A grid of 42 days that holds 1 March ends on 11 April at
    // the latest, so 20 May has no cell to press.
    EXPECT_THAT(failure({day(2026, 5, 20)}),
                HasSubstr(CalendarNavigationError::dateNotVisible(gregorianDay(2026, 5, 20)).what()));
}

TEST_F(InteractionDriverEndToEndTest, ActivitiesAreEditedAndTheToastOutlivesNothingButItself) {
    // Built in three parts: the opening steps, one creation per activity, then the edits, which
    // find the presets by name and so must come last.
    Script script{
        Interaction::ResizeWindow{920, 680},
        Interaction::ActivateControl{"Activities"},
    };
    // Each with a colour of its own: a colour in use is refused.
    const std::pair<const char*, const char*> activities[] = {
        {"Reading", "#9B8ED0"}, {"Walking", "#204060"}, {"Cooking", "#206040"}, {"Drawing", "#402060"},
        {"Singing", "#406020"}, {"Running", "#602040"}, {"Writing", "#604020"}, {"Sleeping", "#101010"},
    };
    // The order matters: the checks below expect Reading at index 0 and Walking, by then renamed,
    // at index 1.
    for (const auto& [name, color] : activities) {
        script.push_back(Interaction::CreateActivityPreset{name, color});
    }
    // Walking is recoloured under its new name, Hiking. The staged edit of Reading is not saved
    // yet, so the rename after it still finds the preset as "Reading"; the colour well count goes
    // from 1 with that edit open to 0 once the rename is done.
    const Script edits{
        Interaction::RenameActivityPreset{"Walking", "Hiking"},
        Interaction::RecolorActivityPreset{"Hiking", "e4b96b"},
        Interaction::StageActivityPresetEdit{"Reading", "Books", "#B5CF71"},
        Interaction::VerifyActivityColorWellCount{1},
        Interaction::RenameActivityPreset{"Reading", "Novels"},
        Interaction::VerifyActivityColorWellCount{0},
        // A duplicate name: feedback, the editor stays open with its toast.
        Interaction::CreateActivityPreset{"Hiking", "#808080"},
        Interaction::VerifyActivityEditScrolling{},
        Interaction::VerifyActivityToastExpiryAndRetrigger{},
    };
    script.insert(script.end(), edits.begin(), edits.end());
    const VisibleApplicationState report = run(script);

    // Eight, not nine: the second Hiking was refused.
    ASSERT_THAT(report.activityPresets, SizeIs(8));
    // The rename overrides the staged name "Books", while the staged colour #B5CF71 is saved along
    // with it.
    EXPECT_EQ(report.activityPresets[0].name, "Novels");
    EXPECT_EQ(report.activityPresets[0].colorHex, "#B5CF71");
    EXPECT_EQ(report.activityPresets[1].name, "Hiking");
    EXPECT_EQ(report.activityPresets[1].colorHex, "#E4B96B");
    // Must hold before the session is dereferenced. The open session is that of the refused
    // creation, hence the name Hiking.
    ASSERT_TRUE(report.activityPresetEditSession.has_value());
    EXPECT_EQ(report.activityPresetEditSession->name, "Hiking");
    EXPECT_TRUE(report.validationFeedback.has_value());

    // A separate launch, since a script ends at its failing step. "#9B8ED" has five digits, one
    // short of a colour.
    EXPECT_THAT(
        failure({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Reading", "#9B8ED"}}),
        HasSubstr(ActivityPresetManagementError::invalidColor().what()));
}

// The failure text names the failed step and its error as a driver reads them: type, case and payload, never the
// feedback the window shows.
const std::string failedStepHead = "Acceptance phase: interactions\nUnable to write acceptance report: "
                                   "MorrowleafKit.AcceptanceAccessibilityError.interactionFailed(";

TEST_F(InteractionDriverEndToEndTest, ARefusedColourIsNamedByItsCaseNotByItsFeedback) {
    // The whole text is compared, down to the final line break. The step's description is itself
    // quoted, so the quotes inside it appear as \". The raw strings need the delimiter x because
    // the text contains a closing parenthesis followed by a quote, which would end a plain raw
    // string early.
    EXPECT_EQ(failure({Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#12345"}}),
              failedStepHead +
                  R"x("MorrowleafKit.ApplicationAcceptanceInteraction.createActivityPreset(name: \"Run\", colorHex: )x"
                  R"x(\"#12345\")", "MorrowleafKit.ActivityPresetManagementError.invalidColor"))x"
                  "\n");
}

// One failing step of each error type a step throws, each run on its own.
struct FailingStep {
    Interaction step;
    // The error's debug text as it reads before quoting; the test adds the outer quotes and the
    // escapes.
    std::string error;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FailingStep. It names the parameter in messages by its step.
void PrintTo(const FailingStep& item, std::ostream* stream) {
    *stream << item.step.debugDescription();
}

// Each parameter runs as a test of its own, with its own SetUp and so its own folders.
class FailingStepEndToEndTest : public InteractionDriverEndToEndTest,
                                public testing::WithParamInterface<FailingStep> {};

TEST_P(FailingStepEndToEndTest, TheFailureTextCarriesTheStepAndItsErrorsTypeCaseAndPayload) {
    const FailingStep& item = GetParam();
    // Both parts are quoted in the same way, so the error controlNotFound("Nowhere") appears with
    // its inner quotes escaped. The step's text is taken from its own debugDescription; the
    // literal in the refused colour test is what pins down how such a text is spelt.
    EXPECT_EQ(failure({item.step}), failedStepHead + AcceptanceDebugText::quoted(item.step.debugDescription()) + ", " +
                                        AcceptanceDebugText::quoted(item.error) + ")\n");
}

// Each step has to fail on a freshly started program with no preparation: there is no deletion to
// confirm, no activity called Nobody, no month before January 1977, no control called Nowhere, and
// a width of 0. A step that needed others before it would not fit the one-step script.
INSTANTIATE_TEST_SUITE_P(
    EveryErrorType, FailingStepEndToEndTest,
    testing::Values(FailingStep{Interaction::ConfirmActivityPresetDeletion{},
                                "MorrowleafKit.ActivityPresetManagementError.presetNotFound"},
                    FailingStep{Interaction::SetCompletionLevel{"Nobody", CompletionLevel::complete},
                                "MorrowleafKit.ActivityRecordingError.activityPresetNotFound"},
                    FailingStep{
                        Interaction::SelectCalendarMonth{YearMonth{std::nullopt, 1976, 12, false}},
                        "MorrowleafKit.CalendarNavigationError.invalidMonth(MorrowleafKit.YearMonth(era: nil, year: "
                        "1976, month: 12, isLeapMonth: false))"},
                    FailingStep{Interaction::ActivateControl{"Nowhere"},
                                R"(MorrowleafKit.ApplicationAcceptanceError.controlNotFound("Nowhere"))"},
                    FailingStep{Interaction::ResizeWindow{0, 700},
                                "MorrowleafKit.AcceptanceAccessibilityError.windowUnavailable"}));

// A size beyond the screens is set as far as they hold it, each side along its own: the window fills the 1920 × 1080
// screen, and the run measures it there.
TEST_F(InteractionDriverEndToEndTest, AWindowAskedBeyondTheScreensTakesWhatTheyHold) {
    const VisibleApplicationState report = run({Interaction::ResizeWindow{100000, 100000}});
    // Checked first because at() throws when the region is missing.
    ASSERT_TRUE(report.applicationRegionFrames.contains("root"));
    EXPECT_EQ(report.applicationRegionFrames.at("root").width, 1920);
    EXPECT_EQ(report.applicationRegionFrames.at("root").height, 1080);
    // Six weeks of seven days, all still measured at this size.
    EXPECT_THAT(report.calendarDayCellSizes, SizeIs(42));
}

TEST_F(InteractionDriverEndToEndTest, StatisticsMonthsAndYearsAreChosenThroughThePicker) {
    // Pressing a label that is not there fails the run, so each press in the picker also shows
    // that the one before it led to the right panel. Going back 20 years and forward 20 cancel
    // out, and Today then settles the month whatever was chosen before.
    const VisibleApplicationState report = run({
        Interaction::ResizeWindow{920, 680},
        Interaction::SelectStatisticsMonth{YearMonth{std::nullopt, 2025, 6, false}},
        Interaction::ActivateControl{"View statistics"},
        Interaction::VerifyNoHelp{"statistics-heading"},
        Interaction::ActivateControl{"Choose statistics month"},
        Interaction::ActivateControl{"Next year"},
        Interaction::ActivateControl{"Choose year"},
        Interaction::ActivateControl{"Previous 20 years"},
        Interaction::ActivateControl{"Next 20 years"},
        Interaction::ActivateControl{"Today"},
        Interaction::VerifyStatisticsPageScrolling{},
        Interaction::VerifyStatisticsPickerPaddedTargets{},
        Interaction::ActivateControl{"All time"},
        Interaction::ActivateControl{"Monthly"},
    });
    EXPECT_EQ(report.selectedStatisticsMode, "Monthly");
    // March 2026 is the month of the fixed today, not the June 2025 selected at the start, and it
    // survives the change to All time and back.
    EXPECT_EQ(report.selectedStatisticsMonth, (YearMonth{std::nullopt, 2026, 3, false}));
    EXPECT_EQ(report.statisticsPicker, std::nullopt);
    EXPECT_EQ(report.presentedMainContent, "Statistics");
}

TEST_F(InteractionDriverEndToEndTest, TheMonthIsSharedFromTheCalendarAndFromTheMilestoneBanner) {
    // Passed to run explicitly, because the form without a configuration would use the plain child
    // configuration.
    ApplicationConfiguration configuration = withMilestones(childConfiguration());
    // Recording one day is what brings up the banner, and the daily records are closed before its
    // controls are pressed.
    const Script recordToday{
        Interaction::ActivateControl{"Activities"},
        Interaction::CreateActivityPreset{"Reading", "#9B8ED0"},
        Interaction::ActivateControl{"Calendar"},
        day(2026, 3, 10),
        Interaction::SetCompletionLevel{"Reading", CompletionLevel::complete},
        Interaction::ActivateControl{"Close daily records"},
    };
    Script sharing = recordToday;
    // The first label opens the preview from the banner, the second closes it and the third opens
    // it again from the calendar. The preview in the report is thus the calendar's; that the
    // banner opened one is shown by the close control having been found.
    for (const char* label : {"Share your progress \u2192", "Close image preview", "Share month image"}) {
        sharing.push_back(Interaction::ActivateControl{label});
    }
    const VisibleApplicationState shared = run(sharing, configuration);
    // Sharing from the banner uses it up: it is gone and recorded as handled, though its own close
    // control was never pressed.
    EXPECT_EQ(shared.milestoneBanner, std::nullopt);
    ASSERT_TRUE(shared.milestoneRecognition.has_value());
    EXPECT_TRUE(shared.milestoneRecognition->isBannerHandled);
    ASSERT_TRUE(shared.shareImagePreview.has_value());
    EXPECT_EQ(shared.shareImagePreview->month.yearMonth, (YearMonth{std::nullopt, 2026, 3, false}));
    // Singular, since only 10 March has a record. The matcher also fails when there is no line at
    // all.
    EXPECT_THAT(shared.shareImagePreview->month.identityLine, testing::Optional(HasSubstr("1 day recorded")));
}

TEST_F(InteractionDriverEndToEndTest, TheMilestoneBannerCloses) {
    // The same recording steps as in the sharing test, but ending on the banner's own close
    // control.
    const VisibleApplicationState closed = run(
        {
            Interaction::ActivateControl{"Activities"},
            Interaction::CreateActivityPreset{"Reading", "#9B8ED0"},
            Interaction::ActivateControl{"Calendar"},
            day(2026, 3, 10),
            Interaction::SetCompletionLevel{"Reading", CompletionLevel::complete},
            Interaction::ActivateControl{"Close daily records"},
            Interaction::ActivateControl{"Close milestone banner"},
        },
        withMilestones(childConfiguration()));
    EXPECT_EQ(closed.milestoneBanner, std::nullopt);
    ASSERT_TRUE(closed.milestoneRecognition.has_value());
    // Closing counts as handling, just as sharing does.
    EXPECT_TRUE(closed.milestoneRecognition->isBannerHandled);
    // This is where the two ways differ: closing the banner opens no preview.
    EXPECT_EQ(closed.shareImagePreview, std::nullopt);
}

} // namespace
