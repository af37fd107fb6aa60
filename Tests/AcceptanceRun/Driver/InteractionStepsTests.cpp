/*
 * Performs the driver's interactions on a real root view and checks that each one waits for its
 * effect, or fails with its own error. SetUp only seeds the store; each test then shows the window
 * itself, mostly through showWith, which also registers the fixture as the delegate that hands out
 * the main window. Interactions go through perform, or through failure where the error text
 * matters, and results are read back from the runtime. Many steps depend on what earlier ones left
 * open, such as a day, an editor or the picker, so their order within a test matters.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"
#include "Acceptance/Toolkit/AcceptanceApplicationDelegate.h"
#include "Core/ActivityRecordingError.h"
#include "Runtime/CalendarNavigationError.h"
#include "Support/RootViewTest.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Records/ActivityColorChooser.h"

#include <QColorDialog>
#include <cmath>
#include <functional>
#include <gmock/gmock.h>
#include <limits>

namespace {

using Interaction = ApplicationAcceptanceInteraction;
using testing::SizeIs;

// These are compared as whole values with what the runtime reports, so the empty first field and
// the false at the end have to match as well as year and month.
const YearMonth march{std::nullopt, 2026, 3, false};
const YearMonth april{std::nullopt, 2026, 4, false};

// The driver's steps on the real root view over a runtime with a store in a fresh folder, as the run performs them;
// the fixture stands in for the program's delegate with its main window. Today is 10 March 2026; "Activity 1" is
// tracked from 1 March.
class InteractionStepsTest : public RootViewTest, public AcceptanceApplicationDelegate {
protected:
    // Nothing is shown here, because the tests differ in configuration, render step and delegate,
    // and one opens another window first. A test has to call showWith or show before it performs a
    // step.
    void SetUp() override {
        seed(configuration(), [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 3, 1)); });
    }

    // The render step enters through the runtime's dependencies, so a test can choose how a share
    // image turns out, for instance with failingRender. Registration comes last, once show has set
    // m_window, so the delegate has a window to give from the start.
    void showWith(const ApplicationConfiguration& configuration, SharePreview::RenderStep render = fakeRender) {
        ApplicationRuntime::Dependencies dependencies;
        dependencies.shareImageRender = std::move(render);
        show(configuration, QSize(1360, 780), std::move(dependencies));
        m_registration.emplace(*this);
    }

    // The answer depends on the registration and not just on the pointer: after show alone
    // m_window is set, yet this still returns null.
    QWidget* mainWindow() const override { return m_registration ? m_window : nullptr; }
    bool applicationShouldHandleReopen(bool) override { return true; }

    void perform(Interaction interaction) {
        const Task<void> step = AcceptanceProcessReporter::perform(std::move(interaction), runtime());
        awaitTask(step, std::chrono::seconds(30));
    }

    // The debug text of what the step threw, or "done".
    std::string failure(Interaction interaction) {
        // Catching the common base lets one helper report navigation, recording, activity and
        // acceptance errors alike, which the table of failing steps relies on.
        try {
            perform(std::move(interaction));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "done";
    }

    // This overload hides the base class's show for calls made on this fixture, so all three
    // arguments must be given. It exists to remember the window for mainWindow.
    void show(const ApplicationConfiguration& configuration, QSize size,
              ApplicationRuntime::Dependencies dependencies) {
        RootViewTest::show(configuration, size, std::move(dependencies));
        m_window = &window();
    }

    void TearDown() override {
        // The registration has to go before the base class tears down, or the delegate could still
        // hand out m_window after its window has gone.
        m_registration.reset();
        RootViewTest::TearDown();
    }

    // The new row goes as its delete button would take it.
    void discardEdit() {
        runtime().deleteActivityPresetEditSession();
        settle();
    }

    // Looks only at the seeded activity. An empty result means that no record exists for the day,
    // which is how the tests tell a cleared day from one with a level.
    std::optional<CompletionLevel> levelOn(const CalendarDate& date) {
        for (const VisibleActivityRecord& record : runtime().activityRecords()) {
            if (record.activitySeriesID == testID(1) && record.date == date) {
                return record.completionLevel;
            }
        }
        return std::nullopt;
    }

private:
    // Not owned: it points to the window that the base fixture's window() returns.
    QWidget* m_window = nullptr;
    // Optional so that it can begin after the window exists and end before the window goes; it
    // stays empty in the test that wants no delegate.
    std::optional<AcceptanceApplicationDelegate::Registration> m_registration;
};

TEST_F(InteractionStepsTest, ADayOpensSwitchesTheMonthOrStaysAsTheGridSays) {
    showWith(configuration());

    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 3, 5)});
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 5));
    // While a day is open nothing is pressed, whatever the day.
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 4, 2)});
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 5));
    EXPECT_EQ(runtime().selectedMonth(), march);
    // The day has to be closed here. While one is open a press on another day does nothing, so the
    // checks that follow would say nothing about the days they name.
    runtime().closeDateInspector();
    settle();

    // A later day can be neither pressed nor focused, and stays closed.
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 3, 20)});
    EXPECT_EQ(runtime().selectedCalendarDate(), std::nullopt);
    // A day of the next month in the grid's trailing days switches the month and opens nothing.
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 4, 2)});
    EXPECT_EQ(runtime().selectedMonth(), april);
    EXPECT_EQ(runtime().selectedCalendarDate(), std::nullopt);

    // The press on 2 April left the calendar on April, so the month is put back before a day in
    // March is pressed.
    perform(Interaction::SelectCalendarMonth{march});
    EXPECT_EQ(runtime().selectedMonth(), march);
    // Today is pressed under its own label.
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 3, 10)});
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 10));
    // The statistics month is chosen without the statistics page and with a day open.
    perform(Interaction::SelectStatisticsMonth{april});
    EXPECT_EQ(runtime().selectedStatisticsMonth(), april);
    EXPECT_FALSE(runtime().isStatisticsPresented());
}

TEST_F(InteractionStepsTest, TheOpenDayIsRecordedAndClearedThroughItsButtons) {
    showWith(configuration());
    const CalendarDate today = gregorianDay(2026, 3, 10);
    perform(Interaction::ActivateCalendarDate{today});

    // The step names an activity but no date: the level goes to the day that is open, here today.
    perform(Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete});
    EXPECT_EQ(levelOn(today), CompletionLevel::complete);
    // Already complete: the wait holds whatever the press did.
    perform(Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete});
    EXPECT_EQ(levelOn(today), CompletionLevel::complete);
    // Changing the level needs no clearing in between; partial simply takes the place of complete.
    perform(Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::partial});
    EXPECT_EQ(levelOn(today), CompletionLevel::partial);
    perform(Interaction::ClearActivityRecord{"Activity 1"});
    EXPECT_EQ(levelOn(today), std::nullopt);
    // Nothing to clear: passes once pressed.
    perform(Interaction::ClearActivityRecord{"Activity 1"});
    // Recording and clearing leave the day open, so further steps can follow without activating it
    // again.
    EXPECT_EQ(runtime().selectedCalendarDate(), today);
}

TEST_F(InteractionStepsTest, EachStepFailsWithItsOwnErrorBeforeItChangesAnything) {
    showWith(configuration());
    // Kept from before the loop, to show afterwards that none of the refused sizes reached the
    // window.
    const QSize size = window().size();
    // Every ordered comparison with NaN is false, so a check such as "not greater than zero" and
    // one such as "zero or less" treat it differently. That is why it gets a case of its own.
    const double notANumber = std::numeric_limits<double>::quiet_NaN();
    const YearMonth tooEarly{std::nullopt, 1970, 1, false};
    const YearMonth tooLate{std::nullopt, 2090, 1, false};
    // An unknown activity has two errors: the steps that change the activity itself report this
    // one, and the recording steps report activityNotFound.
    const std::string presetNotFound = ActivityPresetManagementError::presetNotFound().what();
    const std::string activityNotFound = ActivityRecordingError::activityPresetNotFound().what();
    const std::string windowUnavailable = AcceptanceAccessibilityError::windowUnavailable().what();

    struct Case {
        Interaction step;
        std::string expected;
    };
    // With the calendar on March, 2 April still shows among the trailing days but 20 May does not,
    // hence dateNotVisible. A size that is zero, negative, NaN or infinite gives the same error as
    // a missing window.
    const Case cases[] = {
        {Interaction::ActivateCalendarDate{gregorianDay(2026, 5, 20)},
         CalendarNavigationError::dateNotVisible(gregorianDay(2026, 5, 20)).what()},
        {Interaction::SelectCalendarMonth{tooEarly}, CalendarNavigationError::invalidMonth(tooEarly).what()},
        {Interaction::SelectStatisticsMonth{tooLate}, CalendarNavigationError::invalidMonth(tooLate).what()},
        // Names match exactly: case and trailing spaces count.
        {Interaction::SetCompletionLevel{"activity 1", CompletionLevel::complete}, activityNotFound},
        {Interaction::ClearActivityRecord{"Activity 1 "}, activityNotFound},
        // No day is open, so no button carries the label.
        {Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::partial},
         ApplicationAcceptanceError::controlNotFound("Partial, Activity 1").what()},
        {Interaction::RenameActivityPreset{"ACTIVITY 1", "Walking"}, presetNotFound},
        {Interaction::RecolorActivityPreset{"Nobody", "#9B8ED0"}, presetNotFound},
        {Interaction::StageActivityPresetEdit{"Activity 1 ", "Walking", "#9B8ED0"}, presetNotFound},
        {Interaction::ResizeWindow{0, 700}, windowUnavailable},
        {Interaction::ResizeWindow{1000, -1}, windowUnavailable},
        {Interaction::ResizeWindow{notANumber, 700}, windowUnavailable},
        {Interaction::ResizeWindow{1000, std::numeric_limits<double>::infinity()}, windowUnavailable},
    };
    // The cases run one after another on the same window with no reset, so a change made by any
    // step before it failed would still show in the checks after the loop.
    for (const Case& item : cases) {
        EXPECT_EQ(failure(item.step), item.expected) << item.step.debugDescription();
    }
    EXPECT_EQ(runtime().selectedMonth(), march);
    EXPECT_EQ(runtime().selectedCalendarDate(), std::nullopt);
    EXPECT_EQ(runtime().activityPresets().front().name, "Activity 1");
    // The rename, recolour and staging steps look the activity up before they open an editor, so
    // no edit is left behind.
    EXPECT_EQ(runtime().activityPresetEditSession(), std::nullopt);
    EXPECT_EQ(window().size(), size);
}

TEST_F(InteractionStepsTest, TheMainWindowIsResizedEvenWithAPanelBeforeIt) {
    // The colour panel is a window of its own, made before the main window.
    QColorDialog& panel = ActivityColorWell::panel();
    // Shown before the main window, the panel is there to be picked by mistake: a step that took
    // the first window it found could resize it. The panel's unchanged size below rules that out.
    panel.show();
    showWith(configuration());
    const QSize panelSize = panel.size();

    perform(Interaction::ResizeWindow{1000, 700});
    EXPECT_EQ(window().size(), QSize(1000, 700));
    EXPECT_EQ(panel.size(), panelSize);
    // The window keeps its minimum: the step asks for the size it can take.
    perform(Interaction::ResizeWindow{400.4, 300});
    // Both 400.4 and 300 lie under the minimum, so the result is the minimum itself and the
    // fraction plays no part.
    EXPECT_EQ(window().size(), window().minimumSize());
    // The panel is reached through the class and not made by the fixture, so it is hidden here to
    // keep it off the screen in later tests.
    panel.hide();
}

TEST_F(InteractionStepsTest, ASizeBeyondTheScreensIsSetAsFarAsTheyHoldIt) {
    showWith(configuration());
    // The runner's screen is 1920 × 1080: each side is held to the screens' extent along that side.
    struct Case {
        // Holding the concrete step lets the table give just two numbers per case; it is wrapped
        // in an Interaction where the debug text is needed.
        Interaction::ResizeWindow step;
        QSize expected;
    };
    // The sides are limited separately: 1000 by 20000 keeps its width of 1000 and only the height
    // drops to 1080. In the last case 1080.4 comes out as 1080.
    const Case cases[] = {
        {{100000, 100000}, QSize(1920, 1080)},
        {{1000, 20000}, QSize(1000, 1080)},
        {{20000, 700}, QSize(1920, 700)},
        {{1500, 1080.4}, QSize(1500, 1080)},
    };
    for (const Case& item : cases) {
        // "done" matters as much as the size: the step must accept the limited size as its goal,
        // since the size asked for can never be reached.
        EXPECT_EQ(failure(item.step), "done") << Interaction(item.step).debugDescription();
        EXPECT_EQ(window().size(), item.expected) << Interaction(item.step).debugDescription();
    }
}

TEST_F(InteractionStepsTest, WithoutTheProgramsDelegateThereIsNoWindowToResize) {
    // Calling show directly skips the registration. The window exists and 1000 by 700 is a size it
    // can take, so the missing delegate is the only cause of the error.
    show(configuration(), QSize(1360, 780), {});
    EXPECT_EQ(failure(Interaction::ResizeWindow{1000, 700}), AcceptanceAccessibilityError::windowUnavailable().what());
}

TEST_F(InteractionStepsTest, ActivitiesAreCreatedRenamedRecolouredAndStaged) {
    showWith(configuration());
    perform(Interaction::ActivateControl{"Activities"});
    // Without an open editor there is no colour well to count; the staged edit further down brings
    // the count to one.
    perform(Interaction::VerifyActivityColorWellCount{0});

    // The colour is given in lower case without its hash sign and is stored as "#9B8ED0".
    perform(Interaction::CreateActivityPreset{"Reading", "9b8ed0"});
    ASSERT_THAT(runtime().activityPresets(), SizeIs(2));
    EXPECT_EQ(runtime().activityPresets()[1].name, "Reading");
    EXPECT_EQ(runtime().activityPresets()[1].colorHex, "#9B8ED0");
    // An empty session shows that the step saved and closed the editor, and did not merely fill it
    // in.
    EXPECT_EQ(runtime().activityPresetEditSession(), std::nullopt);

    perform(Interaction::RenameActivityPreset{"Activity 1", "Walking"});
    EXPECT_EQ(runtime().activityPresets()[0].name, "Walking");
    perform(Interaction::RecolorActivityPreset{"Walking", "e4b96b"});
    EXPECT_EQ(runtime().activityPresets()[0].colorHex, "#E4B96B");
    EXPECT_EQ(runtime().activityPresetEditSession(), std::nullopt);

    // Staged: the editor holds the new values, nothing is saved; its one colour well is on screen.
    perform(Interaction::StageActivityPresetEdit{"Walking", "Running", "#B5CF71"});
    // An assertion, because the next lines read through the optional.
    ASSERT_TRUE(runtime().activityPresetEditSession().has_value());
    EXPECT_EQ(runtime().activityPresetEditSession()->name, "Running");
    EXPECT_EQ(runtime().activityPresetEditSession()->colorHex, "#B5CF71");
    EXPECT_EQ(runtime().activityPresets()[0].name, "Walking");
    perform(Interaction::VerifyActivityColorWellCount{1});
    // A rename of the staged activity finds its editor open and its field by the staged name.
    perform(Interaction::RenameActivityPreset{"Walking", "Jogging"});
    // Confirming the rename saves the whole staged edit: "Jogging" replaces the staged "Running",
    // and the staged colour #B5CF71 replaces #E4B96B although the rename names no colour.
    EXPECT_EQ(runtime().activityPresets()[0].name, "Jogging");
    EXPECT_EQ(runtime().activityPresets()[0].colorHex, "#B5CF71");
}

TEST_F(InteractionStepsTest, InvalidActivitiesEndWithFeedbackOrTheColoursError) {
    showWith(configuration());
    perform(Interaction::ActivateControl{"Activities"});

    // A duplicate name: the runtime answers with feedback and the editor stays open.
    perform(Interaction::CreateActivityPreset{"Activity 1", "#9B8ED0"});
    // The step itself returned without an error. A refused name is a normal end for it, so the
    // refusal has to be read from the runtime's feedback.
    EXPECT_THAT(runtime().activityPresets(), SizeIs(1));
    EXPECT_TRUE(runtime().activityValidationFeedback().has_value());
    ASSERT_TRUE(runtime().activityPresetEditSession().has_value());
    // A refused creation leaves its editor open, so it is discarded before the next one starts.
    discardEdit();

    // An empty name is confirmed without typing.
    perform(Interaction::CreateActivityPreset{"", "#9B8ED0"});
    EXPECT_EQ(runtime().activityValidationFeedback(), std::optional<std::string>("Enter an activity name"));
    discardEdit();

    const std::string invalidColor = ActivityPresetManagementError::invalidColor().what();
    // Unlike a bad name, a bad colour makes the step throw. "#9B8ED" is one digit short, while
    // "#GGGGGG" below has the right length but no hexadecimal digits.
    EXPECT_EQ(failure(Interaction::CreateActivityPreset{"Reading", "#9B8ED"}), invalidColor);
    discardEdit();
    // The recolour's editor opens before the colour is refused.
    EXPECT_EQ(failure(Interaction::RecolorActivityPreset{"Activity 1", "#GGGGGG"}), invalidColor);
    ASSERT_TRUE(runtime().activityPresetEditSession().has_value());
    // The series ID shows that the editor belongs to the existing activity and is not a new row.
    EXPECT_EQ(runtime().activityPresetEditSession()->activitySeriesID, testID(1));
    EXPECT_THAT(runtime().activityPresets(), SizeIs(1));
}

TEST_F(InteractionStepsTest, StatisticsControlsWaitForTheirEffect) {
    showWith(configuration());
    perform(Interaction::ActivateControl{"View statistics"});
    perform(Interaction::ActivateControl{"Choose statistics month"});
    EXPECT_TRUE(runtime().isStatisticsPickerPresented());
    perform(Interaction::ActivateControl{"Previous year"});
    EXPECT_EQ(runtime().statisticsPickerDisplayedYear(), 2025);
    perform(Interaction::ActivateControl{"Next year"});
    EXPECT_EQ(runtime().statisticsPickerDisplayedYear(), 2026);
    perform(Interaction::ActivateControl{"Choose year"});
    EXPECT_EQ(runtime().statisticsPickerMode(), StatisticsPickerMode::year);
    // The start of the block is remembered, not assumed, so the checks hold for any grouping of
    // years: 20 back, then 20 forward to the same value.
    const std::int64_t block = runtime().statisticsPickerYearBlockStart();
    perform(Interaction::ActivateControl{"Previous 20 years"});
    EXPECT_EQ(runtime().statisticsPickerYearBlockStart(), block - 20);
    perform(Interaction::ActivateControl{"Next 20 years"});
    EXPECT_EQ(runtime().statisticsPickerYearBlockStart(), block);
    // The picker knows no share or return control.
    EXPECT_EQ(failure(Interaction::ActivateControl{"Close image preview"}),
              ApplicationAcceptanceError::controlNotFound("Close image preview").what());
    // With the picker open this label belongs to the picker: it closes the picker and selects the
    // current month for the statistics.
    perform(Interaction::ActivateControl{"Today"});
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    EXPECT_EQ(runtime().selectedStatisticsMonth(), march);

    perform(Interaction::ActivateControl{"All time"});
    EXPECT_EQ(runtime().selectedStatisticsMode(), StatisticsMode::lifetime);
    perform(Interaction::ActivateControl{"Monthly"});
    EXPECT_EQ(runtime().selectedStatisticsMode(), StatisticsMode::monthly);
    // This has to run while the statistics page is up, because an identifier that cannot be found
    // is an error and not a pass.
    perform(Interaction::VerifyNoHelp{"statistics-heading"});
    perform(Interaction::ActivateControl{"Back to Calendar"});
    EXPECT_FALSE(runtime().isStatisticsPresented());
}

TEST_F(InteractionStepsTest, ThePreviewOpensFromTheCalendarAndFromTheMilestoneBanner) {
    showWith(withMilestones(configuration()));
    perform(Interaction::ActivateControl{"Share month image"});
    // The state is read with no settling in between, so the step itself must have waited until the
    // preview was ready.
    EXPECT_TRUE(std::holds_alternative<SharePreview::Ready>(runtime().sharePreview().state()));
    perform(Interaction::ActivateControl{"Close image preview"});
    EXPECT_FALSE(runtime().isShareImagePreviewPresented());

    // The first recorded day is a milestone: its banner shares the month with the milestone's line.
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 3, 10)});
    perform(Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete});
    perform(Interaction::ActivateControl{"Close daily records"});
    // The next press needs the banner, so the test stops here if there is none. The banner depends
    // on the time, which is why the current instant is passed in.
    ASSERT_TRUE(runtime().milestoneBanner(runtime().currentInstant()).has_value());
    perform(Interaction::ActivateControl{"Share your progress \u2192"});
    ASSERT_TRUE(runtime().sharedMonth().has_value());
    EXPECT_EQ(runtime().sharedMonth()->yearMonth, march);
    // Sharing from the banner also takes the banner away.
    EXPECT_EQ(runtime().milestoneBanner(runtime().currentInstant()), std::nullopt);
    perform(Interaction::ActivateControl{"Close image preview"});
}

TEST_F(InteractionStepsTest, TheBannerClosesAndAFailedRenderStillEndsTheShare) {
    showWith(withMilestones(configuration()), failingRender);
    perform(Interaction::ActivateCalendarDate{gregorianDay(2026, 3, 10)});
    perform(Interaction::SetCompletionLevel{"Activity 1", CompletionLevel::complete});
    perform(Interaction::ActivateControl{"Close daily records"});
    perform(Interaction::ActivateControl{"Close milestone banner"});
    EXPECT_EQ(runtime().milestoneBanner(runtime().currentInstant()), std::nullopt);

    perform(Interaction::ActivateControl{"Share month image"});
    // Here perform does not throw: a failed render ends the wait just as a finished one does, and
    // only the preview's state tells them apart.
    EXPECT_TRUE(std::holds_alternative<SharePreview::Failed>(runtime().sharePreview().state()));
}

TEST_F(InteractionStepsTest, FocusAndDisabledControlsAreCheckedOnTheLivePage) {
    showWith(configuration());
    perform(Interaction::VerifyKeyboardFocus{{"Open settings", "View statistics"}});
    // An empty list of labels has nothing to check and passes, as it does for the disabled
    // controls below.
    perform(Interaction::VerifyKeyboardFocus{{}});
    EXPECT_EQ(failure(Interaction::VerifyKeyboardFocus{{"Open settings", "No such control"}}),
              ApplicationAcceptanceError::controlNotFound("No such control").what());
    EXPECT_EQ(failure(Interaction::VerifyDisabledControls{{"Open settings"}}),
              AcceptanceAccessibilityError::controlNotDisabled("Open settings").what());
    // The control was refused for being enabled before it was pressed; a press would have opened
    // the settings.
    EXPECT_FALSE(runtime().isSettingsPresented());
    EXPECT_EQ(failure(Interaction::VerifyNoHelp{"no-such-identifier"}),
              ApplicationAcceptanceError::controlNotFound("no-such-identifier").what());

    perform(Interaction::ActivateControl{"Activities"});
    perform(Interaction::ActivateControl{"Add activity"});
    // The new row's name field takes the focus; containment counts.
    perform(Interaction::VerifyFocusedControl{"name"});
    // While adding, the add button is disabled; pressing it changes no record.
    perform(Interaction::VerifyDisabledControls{{"Add activity"}});
    perform(Interaction::VerifyDisabledControls{{}});
    // The row being added is only an edit so far, so the seeded activity is still the only one in
    // the list.
    EXPECT_THAT(runtime().activityPresets(), SizeIs(1));
}

// Reads as disabled yet acts on a press: the fault the disabled-control check is there to catch.
class ActingWhileDisabled : public QWidget, public AccessibleView {
public:
    ActingWhileDisabled(std::function<void()> action, QWidget* parent) : QWidget(parent), m_action(std::move(action)) {
        installViewAccessibility();
        setAccessibleName(QStringLiteral("Complete, Activity 1"));
        setGeometry(0, 0, 40, 40);
        // Disabling a widget stops Qt from giving it mouse and keyboard input, but accessiblePress
        // is an ordinary call and still runs the action.
        setEnabled(false);
    }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    bool isAccessiblyPressable() const override { return true; }
    void accessiblePress() override { m_action(); }

private:
    std::function<void()> m_action;
};

TEST_F(InteractionStepsTest, ADisabledControlThatStillActsOnAPressIsCaught) {
    showWith(configuration());
    // The window is the parent and so deletes the control; the test must not delete it itself.
    auto* control = new ActingWhileDisabled(
        [this] {
            // setCompletionLevel takes no date, so a day has to be activated first for the level
            // to have somewhere to go.
            runtime().activateCalendarDate(gregorianDay(2026, 3, 10));
            runtime().setCompletionLevel(CompletionLevel::complete, testID(1));
        },
        &window());
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    control->show();
    settle();
    EXPECT_EQ(failure(Interaction::VerifyDisabledControls{{"Complete, Activity 1"}}),
              AcceptanceAccessibilityError::disabledControlActivated().what());
    // The record proves that the action really ran. The check finds the fault by its effect after
    // pressing and does not undo what the press changed.
    EXPECT_THAT(runtime().activityRecords(), SizeIs(1));
}

} // namespace
