/*
 * Checks how a layer's entrance is judged: its horizontal position is sampled after a press, and
 * the samples are turned into a verdict on whether it moved. The verdict and sampling tests use
 * plain numbers and a clock that costs no time. The step tests open real layers with motion on or
 * reduced, and sample them on a paced clock. A step checks that its layer can be opened before it
 * presses, and one that fails on the verdict leaves the layer open for the test to close.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/TransitionVerification.h"
#include "AcceptanceRun/Support/DriverStepTest.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "Support/EventLoop.h"

#include <gmock/gmock.h>

namespace {

using Interaction = ApplicationAcceptanceInteraction;
using TransitionVerification::Verdict;

TEST(TransitionVerdictTest, TravelFromTheRightmostSampleToTheLastDecides) {
    struct Case {
        std::vector<double> samples;
        Verdict expectingMovement;
        Verdict expectingStillness;
    };
    // Travel is the largest sample minus the last. 1200 down to 900 travels 300 and counts as
    // movement, which needs more than 2: 902 to 900 is not enough, 902.1 is. Stillness allows 0.5
    // but not 1.5, so 901.5 to 900 satisfies neither expectation. For 700, 800, 900 the largest is
    // also the last, so the travel is 0.
    const Case cases[] = {
        {{}, Verdict::notObserved, Verdict::notObserved},
        // One sample is too few for either verdict.
        {{900}, Verdict::notObserved, Verdict::unexpected},
        // In from the right, settling.
        {{1200, 1100, 950, 900, 900}, Verdict::passed, Verdict::unexpected},
        // In place at once.
        {{900, 900, 900}, Verdict::notObserved, Verdict::passed},
        {{900.5, 900}, Verdict::notObserved, Verdict::passed},
        // Between the two thresholds: neither.
        {{901.5, 900}, Verdict::notObserved, Verdict::unexpected},
        {{902, 900}, Verdict::notObserved, Verdict::unexpected},
        {{902.1, 900}, Verdict::passed, Verdict::unexpected},
        // In from the left ends at its rightmost.
        {{700, 800, 900}, Verdict::notObserved, Verdict::passed},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(TransitionVerification::verdict(item.samples, true), item.expectingMovement)
            << testing::PrintToString(item.samples);
        EXPECT_EQ(TransitionVerification::verdict(item.samples, false), item.expectingStillness)
            << testing::PrintToString(item.samples);
    }
}

TEST(TransitionVerdictTest, TheNoteTellsTheSampleCountAndTheTravel) {
    // The travel is worked out as for the verdict, 1200 - 900 = 300.0, and no samples count as no
    // travel.
    EXPECT_EQ(TransitionVerification::samplingNote("statistics-region:mode", {1200, 1100, 900}),
              "Transition of statistics-region:mode: 3 samples, travel 300.0 points\n");
    EXPECT_EQ(TransitionVerification::samplingNote("date-inspector-panel", {}),
              "Transition of date-inspector-panel: 0 samples, travel 0.0 points\n");
}

TEST(TransitionSamplingTest, TheFirstSampleComesAtOnceAndSamplingStopsAtTheFirstCheckPastTheWindow) {
    FakeTiming clock;
    int asked = 0;
    const Task<std::vector<double>> sampling = TransitionVerification::sampleAfterPress(
        [&asked]() -> std::optional<double> {
            ++asked;
            // Every third look finds nothing.
            return asked % 3 == 0 ? std::nullopt : std::optional<double>(asked);
        },
        clock.timing());
    // The fake sleep finishes without suspending, so the result is there without running an event
    // loop.
    const std::vector<double> samples = sampling.result();
    // 45 looks over 450 ms make one every 10 ms. Looks 3, 6 and so on to 45 find nothing, which is
    // 15 of them, and 30 samples remain: an empty look is left out but does not end the sampling.
    EXPECT_EQ(asked, 45);
    EXPECT_EQ(clock.slept, std::chrono::milliseconds(450));
    EXPECT_EQ(samples.size(), 30u);
    EXPECT_EQ(samples.front(), 1);
}

// The window and the waits counted on a clock that moves by the pauses only, each pause also taken for real so that
// the layer animates between two samples: every check takes its 45 samples, however busy the machine.
class PacedTiming {
public:
    AcceptanceTiming timing() {
        return AcceptanceTiming{[this] { return m_now; },
                                [this](std::chrono::milliseconds pause) { return sleep(this, pause); }};
    }

private:
    // Static, with the clock passed as a parameter, so the coroutine keeps its own copy of the
    // pointer. The clock itself must outlive the wait.
    static Task<void> sleep(PacedTiming* clock, std::chrono::milliseconds pause) {
        // Moves by the pause asked for, not by the time that really passed, so a late wake-up does
        // not use up the window.
        clock->m_now += pause;
        Task<void> pausing = AcceptanceTiming::real().sleep(pause);
        co_await pausing;
    }

    std::chrono::system_clock::time_point m_now = std::chrono::system_clock::time_point(std::chrono::hours(480000));
};

class TransitionStepTest : public DriverStepTest {
protected:
    // Hides the base class's version to call the verification directly with a paced clock. The
    // clock is declared before the task and so is destroyed after it, which matters because the
    // task's pauses point to it.
    template <typename Step> void perform(Step step) {
        PacedTiming clock;
        const Task<void> verifying = TransitionVerification::verify(std::move(step), runtime(), clock.timing());
        awaitTask(verifying, std::chrono::seconds(30));
    }

    // Repeated here because the base class's version is not virtual and would call its own
    // perform, with its own timing.
    template <typename Step> std::string failure(Step step) {
        try {
            perform(std::move(step));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "done";
    }

    void showWithMotion(bool reduced) {
        // The local variable hides the method of the same name, so the call has to go through
        // this.
        ApplicationConfiguration configuration = this->configuration();
        configuration.reduceMotionOverride = reduced;
        show(configuration);
    }

    static Interaction::VerifyDateInspectorTransition inspectorOn(int day, bool expectsMovement) {
        return Interaction::VerifyDateInspectorTransition{gregorianDay(2026, 3, day), expectsMovement};
    }
};

TEST_F(TransitionStepTest, WithMotionTheInspectorSlidesInAndStatisticsOnlyFade) {
    showWithMotion(false);
    perform(inspectorOn(10, true));
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 10));
    runtime().closeDateInspector();
    // Time for the closing layer to leave: a step that found it still open would fail before its
    // press.
    settle(std::chrono::milliseconds(400));
    EXPECT_EQ(failure(inspectorOn(9, false)),
              AcceptanceAccessibilityError::unexpectedDateInspectorTransition().debugDescription());
    // The failed step leaves what its press opened.
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 9));
    runtime().closeDateInspector();
    settle(std::chrono::milliseconds(400));

    // A fading page stays in place: movement expected is not seen.
    EXPECT_EQ(failure(Interaction::VerifyStatisticsTransition{true}),
              AcceptanceAccessibilityError::statisticsTransitionNotObserved().debugDescription());
    EXPECT_TRUE(runtime().isStatisticsPresented());
    runtime().dismissStatistics();
    settle(std::chrono::milliseconds(400));
    perform(Interaction::VerifyStatisticsTransition{false});
}

TEST_F(TransitionStepTest, WithMotionReducedLayersAppearInPlace) {
    showWithMotion(true);
    perform(inspectorOn(2, false));
    runtime().closeDateInspector();
    settle();
    EXPECT_EQ(failure(inspectorOn(3, true)),
              AcceptanceAccessibilityError::dateInspectorTransitionNotObserved().debugDescription());
    // The layer did open before the verdict.
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 3));
    runtime().closeDateInspector();
    settle();
    perform(Interaction::VerifyStatisticsTransition{false});
}

TEST_F(TransitionStepTest, ADayThatCannotOpenOrALayerAlreadyOpenFailsBeforeAnyPress) {
    showWithMotion(true);
    const std::string notObserved = AcceptanceAccessibilityError::dateInspectorTransitionNotObserved().what();
    // A later day, a neighbouring month's day, a day outside the grid.
    EXPECT_EQ(failure(inspectorOn(11, false)), notObserved);
    EXPECT_EQ(failure(Interaction::VerifyDateInspectorTransition{gregorianDay(2026, 2, 28), false}), notObserved);
    EXPECT_EQ(failure(Interaction::VerifyDateInspectorTransition{gregorianDay(2026, 6, 1), false}), notObserved);
    // Month and selection are as before, so none of the three refused days was pressed.
    EXPECT_EQ(runtime().selectedMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    EXPECT_FALSE(runtime().selectedCalendarDate());

    runtime().activateCalendarDate(gregorianDay(2026, 3, 4));
    settle();
    // The inspector for the 4th is open, so asking for the 5th is refused and the selection stays
    // on the 4th.
    EXPECT_EQ(failure(inspectorOn(5, false)), notObserved);
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 3, 4));
    runtime().closeDateInspector();
    settle();

    runtime().showStatistics();
    settle();
    EXPECT_EQ(failure(Interaction::VerifyStatisticsTransition{false}),
              AcceptanceAccessibilityError::statisticsTransitionNotObserved().debugDescription());
}

} // namespace
