#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceFailureText.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Core/ActivityRecordingError.h"
#include "Runtime/CalendarNavigationError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

template <typename Error> std::string described(const Error& error) {
    return AcceptanceFailureText::errorDescription(std::make_exception_ptr(error));
}

TEST(AcceptanceFailureTextTests, TheTextNamesThePhaseAndTheErrorOnTwoLines) {
    EXPECT_EQ(
        AcceptanceFailureText::text("pre-interaction", "MorrowleafKit.AcceptanceAccessibilityError.windowUnavailable"),
        "Acceptance phase: pre-interaction\n"
        "Unable to write acceptance report: MorrowleafKit.AcceptanceAccessibilityError.windowUnavailable\n");
}

TEST(AcceptanceFailureTextTests, EveryErrorOfARunHasItsFullDebugText) {
    EXPECT_EQ(described(AcceptanceAccessibilityError::queryFailed(-25202)),
              "MorrowleafKit.AcceptanceAccessibilityError.queryFailed(-25202)");
    EXPECT_EQ(described(ApplicationAcceptanceError::invalidReportName("../x")),
              R"(MorrowleafKit.ApplicationAcceptanceError.invalidReportName("../x"))");
    EXPECT_EQ(described(CalendarNavigationError::invalidMonth({std::nullopt, 2077, 1, false})),
              "MorrowleafKit.CalendarNavigationError.invalidMonth(MorrowleafKit.YearMonth(era: nil, year: 2077, "
              "month: 1, isLeapMonth: false))");
    EXPECT_EQ(described(CalendarNavigationError::dateNotVisible(CalendarDate{4, 2026, 9, 1, true})),
              "MorrowleafKit.CalendarNavigationError.dateNotVisible(MorrowleafKit.CalendarDate(era: Optional(4), "
              "year: 2026, month: 9, day: 1, isLeapMonth: true))");
    EXPECT_EQ(described(ActivityRecordingError(ActivityRecordingError::Case::dateInspectorNotOpen)),
              "MorrowleafKit.ActivityRecordingError.dateInspectorNotOpen");
    EXPECT_EQ(described(std::runtime_error("Unable to write the file")), "Unable to write the file");
}

TEST(AcceptanceFailureTextTests, OnlyAFirstScreenThatShowedNothingCountsAsAFailureToStart) {
    const std::string pages = R"(contentNotReady(required: ["Activities", "Calendar"], observed: []))";
    const std::string consent = R"(contentNotReady(required: ["参加匿名使用改进", "暂不参加"], observed: []))";
    const std::string phase = "Acceptance phase: pre-interaction\n";
    struct Case {
        ApplicationAcceptanceError error;
        bool retried;
    };
    const Case cases[] = {
        {ApplicationAcceptanceError::launchFailed("status 1, reason 1: " + phase + "...Error." + pages), true},
        {ApplicationAcceptanceError::launchFailed("status 1, reason 1: " + phase + "...Error." + consent), true},
        // Another phase, something observed, only one text missing, or another case.
        {ApplicationAcceptanceError::launchFailed("Acceptance phase: interactions\n" + pages), false},
        {ApplicationAcceptanceError::launchFailed(
             phase + R"(contentNotReady(required: ["Activities", "Calendar"], observed: ["Activity"]))"),
         false},
        {ApplicationAcceptanceError::launchFailed(phase + R"(contentNotReady(required: ["Calendar"], observed: []))"),
         false},
        {ApplicationAcceptanceError::controlNotFound(phase + pages), false},
        {ApplicationAcceptanceError::launchTimedOut(), false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(item.error.isPreInteractionAccessibilityFailure(), item.retried) << item.error.what();
    }
}

} // namespace
