#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "AcceptanceRun/Support/WidgetFixture.h"
#include "Support/EventLoop.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using namespace std::chrono_literals;
using testing::ElementsAre;

class AcceptanceWaitsTest : public WidgetFixture {
protected:
    FakeTiming clock;

    // The debug text of what the task threw, or "done".
    template <typename T> static std::string outcome(const Task<T>& task) {
        try {
            awaitTask(task);
        } catch (const AcceptanceAccessibilityError& error) {
            return error.what();
        }
        return "done";
    }
};

TEST_F(AcceptanceWaitsTest, AConditionIsFirstTestedAfterOnePauseAndOnceMoreAfterTheDeadline) {
    int tests = 0;
    EXPECT_EQ(outcome(waitUntil(
                  8, std::nullopt, [&] { return ++tests > 0; }, clock.timing())),
              "done");
    EXPECT_EQ(clock.sleeps, 1);
    EXPECT_EQ(tests, 1);

    // Never true: every 50 ms until the deadline, and the test after it.
    tests = 0;
    clock.slept = 0ms;
    EXPECT_EQ(outcome(waitUntil(
                  8, std::nullopt, [&] { return ++tests < 0; }, clock.timing())),
              AcceptanceAccessibilityError::interactionTimedOut().what());
    EXPECT_GE(clock.slept, 8s);
    EXPECT_GE(tests, 8000 / 50);
    EXPECT_EQ(outcome(waitUntil(
                  8, "native activity color wells", [] { return false; }, clock.timing())),
              AcceptanceAccessibilityError::interactionFailed("native activity color wells", "timed out").what());

    // True only once the deadline has passed: still met. A zero timeout still tests once.
    const auto deadline = clock.now + 8s;
    EXPECT_EQ(outcome(waitUntil(
                  8, std::nullopt, [&] { return clock.now >= deadline; }, clock.timing())),
              "done");
    tests = 0;
    EXPECT_EQ(outcome(waitUntil(
                  0, std::nullopt, [&] { return ++tests < 0; }, clock.timing())),
              AcceptanceAccessibilityError::interactionTimedOut().what());
    EXPECT_EQ(tests, 1);
}

TEST_F(AcceptanceWaitsTest, TextsOnScreenAtTheCallReturnAtOnceComposedUniqueAndInScalarOrder) {
    QWidget* shown = window("window");
    button(shown, "\U0001D49C", QRect(10, 10, 100, 30));
    button(shown, "\uFF5A", QRect(10, 50, 100, 30));
    button(shown, "Cafe\u0301", QRect(10, 90, 100, 30));
    settle();

    const Task<std::vector<std::string>> wait = waitForAccessibilityTexts({"Caf\u00e9", "\uFF5A"}, 10, clock.timing());
    std::vector<std::string> texts = awaitTask(wait);
    EXPECT_EQ(clock.sleeps, 0);
    std::erase(texts, QGuiApplication::applicationDisplayName().toStdString());
    // U+FF5A before U+1D49C, which UTF-16 units would put first; each button's label and help once.
    EXPECT_THAT(texts, ElementsAre("Caf\u00e9", "window", "\uFF5A", "\U0001D49C"));
}

TEST_F(AcceptanceWaitsTest, RequiredAndShownTextsMatchInEitherCanonicalForm) {
    const struct {
        const char* shown;
        const char* required;
    } cases[] = {
        {"Caf\u00e9", "Cafe\u0301"},
        {"Cafe\u0301", "Caf\u00e9"},
        {"Cafe\u0301", "Cafe\u0301"},
        {"\uAC00", "\u1100\u1161"},
    };
    for (const auto& item : cases) {
        QWidget* shown = window("window");
        button(shown, item.shown, QRect(10, 10, 100, 30));
        settle();
        clock.sleeps = 0;
        EXPECT_EQ(outcome(waitForAccessibilityTexts({item.required}, 10, clock.timing())), "done") << item.required;
        EXPECT_EQ(clock.sleeps, 0) << item.required;
        shown->hide();
        settle();
    }
}

TEST_F(AcceptanceWaitsTest, ATextSeenOnlyInsideALongerLabelIsMissingAndTheLongerLabelIsReported) {
    QWidget* shown = window("window");
    button(shown, "Add activity", QRect(10, 10, 100, 30));
    settle();

    EXPECT_EQ(outcome(waitForAccessibilityTexts({"Calendar", "Add", "window"}, 10, clock.timing())),
              AcceptanceAccessibilityError::contentNotReady({"Calendar", "Add"}, {"Add activity"}).what());
    EXPECT_GE(clock.slept, 10s);
}

TEST_F(AcceptanceWaitsTest, ATextThatAppearsWhileWaitingEndsTheWait) {
    QWidget* shown = window("window");
    clock.onSleep = [&] {
        if (clock.sleeps == 3) {
            button(shown, "Calendar", QRect(10, 10, 100, 30));
        }
    };
    const Task<std::vector<std::string>> wait = waitForAccessibilityTexts({"Calendar"}, 10, clock.timing());
    awaitTask(wait);
    EXPECT_EQ(clock.sleeps, 3);
}

TEST_F(AcceptanceWaitsTest, AnEnabledControlMayCarryALongerLabelButMustOfferItsPressEnabled) {
    QWidget* shown = window("window");
    button(shown, "Add activity", QRect(10, 10, 100, 30));
    button(shown, "Save", QRect(10, 50, 100, 30))->setEnabled(false);
    settle();

    EXPECT_EQ(outcome(waitForEnabledControl("Add", 5, clock.timing())), "done");
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_EQ(outcome(waitForEnabledControl("Save", 5, clock.timing())),
              AcceptanceAccessibilityError::controlNotReady("Save").what());
    EXPECT_GE(clock.slept, 5s);
}

TEST_F(AcceptanceWaitsTest, ATextFieldIsFoundByItsExactValue) {
    QWidget* shown = window("window");
    field(shown, "", "name");
    settle();

    const Task<AccessibilityElement> found = waitForTextField("", 5, clock.timing());
    EXPECT_EQ(awaitTask(found).identifier(), QStringLiteral("name"));
    EXPECT_EQ(outcome(waitForTextField("Read", 5, clock.timing())),
              AcceptanceAccessibilityError::textFieldNotFound("Read").what());
}

TEST_F(AcceptanceWaitsTest, ASavePanelCountsOnlyWhenShown) {
    QFileDialog panel(nullptr, QStringLiteral("Save month image"));
    panel.setOption(QFileDialog::DontUseNativeDialog, true);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.show();
    settle();
    panel.hide();
    settle();

    EXPECT_EQ(outcome(waitForSavePanel(8, clock.timing())), AcceptanceAccessibilityError::savePanelNotFound().what());
    panel.show();
    settle();
    const Task<QPointer<QFileDialog>> found = waitForSavePanel(8, clock.timing());
    EXPECT_EQ(awaitTask(found).data(), &panel);
}

} // namespace
