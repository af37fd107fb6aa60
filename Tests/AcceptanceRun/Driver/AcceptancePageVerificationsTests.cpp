#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"
#include "Acceptance/Toolkit/AcceptanceActivityVerifications.h"
#include "Acceptance/Toolkit/AcceptancePageSteps.h"
#include "Acceptance/Toolkit/AcceptanceStatisticsVerifications.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "Support/RootViewTest.h"

#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using Error = AcceptanceAccessibilityError;
using Interaction = ApplicationAcceptanceInteraction;

// The page checks on the real root view, at the window's minimum size, over a store with enough activities for the
// activity list and the statistics page to scroll.
class AcceptancePageVerificationsTest : public RootViewTest {
protected:
    void SetUp() override {
        seed(configuration(), [](LocalPersistence& store) {
            for (int number = 1; number <= 14; ++number) {
                addActivity(store, number, gregorianDay(2026, 3, 1));
            }
        });
        show(configuration(), QSize(920, 680));
    }

    void perform(Interaction interaction) {
        awaitTask(AcceptanceProcessReporter::perform(std::move(interaction), runtime()), std::chrono::seconds(30));
    }

    // The debug text of what the check threw, or "passed".
    static std::string outcome(const Task<void>& check) {
        try {
            awaitTask(check, std::chrono::seconds(30));
        } catch (const std::exception& error) {
            return error.what();
        }
        return "passed";
    }

    // An edit of a new activity whose empty name was refused: the toast is up.
    void provokeToast() {
        perform(Interaction::ActivateControl{"Activities"});
        perform(Interaction::CreateActivityPreset{"", "#9B8ED0"});
        ASSERT_TRUE(runtime().activityValidationToastMessage().has_value());
    }
};

TEST_F(AcceptancePageVerificationsTest, TheStatisticsPageScrollsAndItsPickerTakesClicksInItsPadding) {
    // No statistics page: the calendar's window has no single scroll view with the heading.
    EXPECT_EQ(outcome(verifyStatisticsPageScrolling()), Error::statisticsScrollUnavailable().what());
    EXPECT_EQ(outcome(verifyStatisticsPickerPaddedTargets(runtime())),
              ApplicationAcceptanceError::controlNotFound("Choose statistics month").what());

    perform(Interaction::ActivateControl{"View statistics"});
    EXPECT_EQ(outcome(verifyStatisticsPageScrolling()), "passed");
    EXPECT_EQ(outcome(verifyStatisticsPickerPaddedTargets(runtime())), "passed");
    // The last click was the today footer's.
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    EXPECT_EQ(runtime().selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    EXPECT_THROW(statisticsPickerSize(), ApplicationAcceptanceError);
}

TEST_F(AcceptancePageVerificationsTest, WithoutAToastBothActivityChecksRefuseBeforeAnyInput) {
    perform(Interaction::ActivateControl{"Activities"});
    const std::string notReady = Error::controlNotReady("activity-validation-toast").what();
    EXPECT_EQ(outcome(verifyActivityEditScrolling()), notReady);
    EXPECT_EQ(outcome(verifyActivityToastExpiryAndRetrigger(runtime())), notReady);
}

TEST_F(AcceptancePageVerificationsTest, TheListScrollsUnderTheToastWhichExpiresAndReturnsOnARepeatedFailure) {
    provokeToast();
    EXPECT_EQ(outcome(verifyActivityEditScrolling()), "passed");
    EXPECT_EQ(outcome(verifyActivityToastExpiryAndRetrigger(runtime())), "passed");
    // The edit and its message outlive both toasts.
    EXPECT_TRUE(runtime().activityPresetEditSession().has_value());
    EXPECT_EQ(runtime().activityValidationFeedback(), std::optional<std::string>("Enter an activity name"));
    EXPECT_EQ(runtime().activityValidationToastMessage(), std::nullopt);
}

TEST_F(AcceptancePageVerificationsTest, AToastThatOutlivesItsWaitFailsTheExpiry) {
    provokeToast();
    // The clock runs out before the page's own timer can take the toast away.
    FakeTiming clock;
    EXPECT_EQ(outcome(verifyActivityToastExpiryAndRetrigger(runtime(), clock.timing())),
              Error::interactionFailed("toast auto-dismiss", "timed out").what());
}

TEST_F(AcceptancePageVerificationsTest, TheClearingConfirmationComesUpForEachScope) {
    struct Case {
        HistoryClearingScope scope;
        std::string title;
    };
    const Case cases[] = {{HistoryClearingScope::history, "Clear history?"},
                          {HistoryClearingScope::all, "Clear all data?"}};
    for (const Case& item : cases) {
        perform(Interaction::ActivateControl{"Open settings"});
        EXPECT_EQ(outcome(showHistoryClearingConfirmation(runtime(), item.scope)), "passed") << item.title;
        EXPECT_TRUE(runtime().isHistoryClearingConfirmationPresented());
        EXPECT_EQ(runtime().historyClearingScope(), item.scope);
        runtime().dismissSettings();
        settle();
    }
    // Without the settings page there is no choice to press.
    EXPECT_EQ(outcome(showHistoryClearingConfirmation(runtime(), HistoryClearingScope::history)),
              ApplicationAcceptanceError::controlNotFound("history-clearing:history-only").what());
}

} // namespace
