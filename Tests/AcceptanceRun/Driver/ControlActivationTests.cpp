/*
 * Checks how a pressed label is matched to its handling, and then that presses on the real root
 * view wait for their effect. The first test needs no window: it calls ControlActivation::row with
 * a label, a snapshot of what was shown and whether the press went to the picker. The fixture
 * tests send labels through the whole driver and compare the runtime's state or the error text.
 * The page test swaps the real pauses for a FakeTiming clock, so it can change the page in the
 * middle of a wait.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"
#include "Acceptance/Driver/ControlActivation.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "Support/RootViewTest.h"

#include <gmock/gmock.h>

namespace {

using ControlActivation::Row;
using Interaction = ApplicationAcceptanceInteraction;

TEST(ControlActivationRowTest, TheFirstRowWhoseExactLabelMatchesDecides) {
    // Both snapshots carry the same return label and differ only in isStatisticsPresented. "Back
    // to Calendar" giving statisticsReturn on one and fallback on the other therefore shows that
    // the flag decides, not the label alone.
    ControlActivation::Snapshot calendar;
    calendar.statisticsReturnLabel = "Back to Calendar";
    ControlActivation::Snapshot statistics = calendar;
    statistics.isStatisticsPresented = true;

    struct Case {
        std::string label;
        const ControlActivation::Snapshot* snapshot;
        bool pressedInPicker;
        Row row;
    };
    // Fallback does not mean unknown: "Next month" and "Activities" land there, yet the tests on
    // the real view below press both with success.
    const Case cases[] = {
        {"Add activity", &calendar, false, Row::addActivity},
        {"Finish editing activity", &calendar, false, Row::finishEditingActivity},
        {"Cancel adding activity", &calendar, false, Row::cancelAddingActivity},
        {"Close daily records", &calendar, false, Row::closeDailyRecords},
        {"Go to Activities", &calendar, false, Row::goToActivities},
        {"Close settings", &calendar, false, Row::closeSettings},
        {"Clear records only", &calendar, false, Row::historyClearing},
        {"Clear all data", &calendar, false, Row::historyClearing},
        {"Open settings", &calendar, false, Row::openSettings},
        {"View statistics", &calendar, false, Row::viewStatistics},
        {"参加匿名使用改进", &calendar, false, Row::joinProductTelemetry},
        {"暂不参加", &calendar, false, Row::declineProductTelemetry},
        {"Choose statistics month", &statistics, false, Row::chooseStatisticsMonth},
        {"Choose year", &statistics, true, Row::chooseYear},
        {"Next year", &statistics, true, Row::stepYear},
        {"Previous 20 years", &statistics, true, Row::stepYearBlock},
        // "Today" is the picker's only when the press went to the picker; else the calendar's.
        {"Today", &statistics, true, Row::statisticsPickerToday},
        {"Today", &calendar, false, Row::fallback},
        {"Share month image", &calendar, false, Row::shareMonthImage},
        {"Share your progress \u2192", &calendar, false, Row::shareMilestone},
        {"Close milestone banner", &calendar, false, Row::closeMilestoneBanner},
        {"Close image preview", &calendar, false, Row::closeImagePreview},
        // Mode labels whatever is shown; the return label only while statistics were shown.
        {"Monthly", &calendar, false, Row::statisticsMode},
        {"All time", &statistics, false, Row::statisticsMode},
        {"Back to Calendar", &statistics, false, Row::statisticsReturn},
        {"Back to Calendar", &calendar, false, Row::fallback},
        {"Back to Activities", &statistics, false, Row::fallback},
        // Exact: no other case, no trailing space.
        {"open settings", &calendar, false, Row::fallback},
        {"Open settings ", &calendar, false, Row::fallback},
        {"Next month", &calendar, false, Row::fallback},
        {"Activities", &calendar, false, Row::fallback},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(ControlActivation::row(item.label, *item.snapshot, item.pressedInPicker), item.row) << item.label;
    }
}

// Control labels pressed on the real root view, as the run presses them.
class ControlActivationTest : public RootViewTest {
protected:
    void SetUp() override { show(configuration()); }

    void perform(Interaction interaction) {
        const Task<void> step = AcceptanceProcessReporter::perform(std::move(interaction), runtime());
        // The limit keeps a step whose effect never comes from holding up the run for good.
        awaitTask(step, std::chrono::seconds(20));
    }

    // Only the two acceptance error types become text. An exception of another type leaves the
    // helper and fails the test, so it cannot pass for an expected refusal.
    std::string failure(Interaction interaction) {
        try {
            perform(std::move(interaction));
        } catch (const ApplicationAcceptanceError& error) {
            return error.what();
        } catch (const AcceptanceAccessibilityError& error) {
            return error.what();
        }
        return "done";
    }

    void activate(const std::string& label) { perform(Interaction::ActivateControl{label}); }
};

TEST_F(ControlActivationTest, MonthAndPageLabelsWaitForTheirEffect) {
    activate("Next month");
    EXPECT_EQ(runtime().selectedMonth(), (YearMonth{std::nullopt, 2026, 4, false}));
    activate("Previous month");
    // The second press is needed to leave the starting month: from April the first leads back to
    // March and the second to February, which gives "Today" a change to make.
    activate("Previous month");
    EXPECT_EQ(runtime().selectedMonth(), (YearMonth{std::nullopt, 2026, 2, false}));
    activate("Today");
    EXPECT_EQ(runtime().selectedMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    // Already there: the first test holds.
    activate("Today");
    activate("Activities");
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::activity);
    activate("Calendar");
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::calendar);
    activate("Open settings");
    EXPECT_TRUE(runtime().isSettingsPresented());
    activate("Settings backdrop");
    EXPECT_FALSE(runtime().isSettingsPresented());
    activate("View statistics");
    EXPECT_TRUE(runtime().isStatisticsPresented());
}

TEST_F(ControlActivationTest, APageThatDoesNotFollowItsPressIsPressedAgainUntilItDoes) {
    FakeTiming clock;
    // The first two presses find the page switcher blocked by a layer; the layer goes at the third pause.
    runtime().showSettings();
    settle();
    // The hook runs inside the wait's pauses, which lets the test remove the blocking layer while
    // the wait is still going on. The count only grows, so the equality holds for one pause and
    // the layer is dismissed once.
    clock.onSleep = [&] {
        if (clock.sleeps == 2) {
            runtime().dismissTopSettingsLayer();
        }
    };
    const Task<void> wait =
        AcceptanceProcessReporter::waitForPrimaryPageIfNeeded("Activities", runtime(), clock.timing());
    awaitTask(wait);
    EXPECT_EQ(runtime().selectedPage(), PrimaryPage::activity);
    // A lower bound is enough here: the layer cannot have gone before the count reached 2, and the
    // number of pauses after that is left open.
    EXPECT_GE(clock.sleeps, 2);

    // Already shown: no pause at all. Not a page: one turn of the event loop.
    clock.sleeps = 0;
    awaitTask(AcceptanceProcessReporter::waitForPrimaryPageIfNeeded("Activities", runtime(), clock.timing()));
    awaitTask(AcceptanceProcessReporter::waitForPrimaryPageIfNeeded("Next month", runtime(), clock.timing()));
    // One count covers both calls, so zero shows that neither the page already shown nor the label
    // that is no page used the clock.
    EXPECT_EQ(clock.sleeps, 0);
}

TEST_F(ControlActivationTest, UnknownLabelsAreNotFound) {
    // The error names the label exactly as it was asked for, so comparing the full text also
    // checks that the right label was reported.
    EXPECT_EQ(failure(Interaction::ActivateControl{"No such control"}),
              ApplicationAcceptanceError::controlNotFound("No such control").what());
    // Exact labels only: the control is "Next month".
    EXPECT_EQ(failure(Interaction::ActivateControl{"next month"}),
              ApplicationAcceptanceError::controlNotFound("next month").what());
}

} // namespace
