#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceFailureText.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Task.h"
#include "Presentation/Sharing/ShareMonthImage.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/HistoryClearingError.h"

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

// One table per error type a step can throw: "MorrowleafKit.", the type, a point, the case and its payload, never
// a text meant for the person.
struct Described {
    std::exception_ptr error;
    std::string text;
};

template <typename Error> Described of(const Error& error, std::string text) {
    return {std::make_exception_ptr(error), "MorrowleafKit." + std::move(text)};
}

void expectDescribed(const std::vector<Described>& cases) {
    for (const Described& item : cases) {
        EXPECT_EQ(AcceptanceFailureText::errorDescription(item.error), item.text);
    }
}

TEST(AcceptanceFailureTextTests, RecordingErrorsNameTheirCase) {
    using Error = ActivityRecordingError;
    expectDescribed({
        of(Error::activityPresetNotFound(), "ActivityRecordingError.activityPresetNotFound"),
        of(Error::dateInspectorNotOpen(), "ActivityRecordingError.dateInspectorNotOpen"),
        of(Error::dateNotRecordable(), "ActivityRecordingError.dateNotRecordable"),
    });
}

TEST(AcceptanceFailureTextTests, NavigationErrorsNameTheirCaseAndTheDayOrMonth) {
    using Error = CalendarNavigationError;
    expectDescribed({
        of(Error::invalidMonth({std::nullopt, 2077, 1, false}),
           "CalendarNavigationError.invalidMonth(MorrowleafKit.YearMonth(era: nil, year: 2077, month: 1, "
           "isLeapMonth: false))"),
        of(Error::dateNotVisible(CalendarDate{4, 2026, 9, 1, true}),
           "CalendarNavigationError.dateNotVisible(MorrowleafKit.CalendarDate(era: Optional(4), year: 2026, month: "
           "9, day: 1, isLeapMonth: true))"),
    });
}

TEST(AcceptanceFailureTextTests, ActivityListErrorsNameTheirCaseNotTheirFeedback) {
    using Error = ActivityPresetManagementError;
    expectDescribed({
        of(Error::nameRequired(), "ActivityPresetManagementError.nameRequired"),
        of(Error::duplicateName(), "ActivityPresetManagementError.duplicateName"),
        of(Error::duplicateColor(), "ActivityPresetManagementError.duplicateColor"),
        of(Error::invalidColor(), "ActivityPresetManagementError.invalidColor"),
        of(Error::presetNotFound(), "ActivityPresetManagementError.presetNotFound"),
        of(Error::invalidOrder(), "ActivityPresetManagementError.invalidOrder"),
    });
}

TEST(AcceptanceFailureTextTests, ClearingMilestoneAndTelemetryErrorsNameTheirCase) {
    expectDescribed({
        of(HistoryClearingError::confirmationNotPresented(), "HistoryClearingError.confirmationNotPresented"),
        of(MilestoneBannerHandlingError::persistenceFailed(), "MilestoneBannerHandlingError.persistenceFailed"),
        of(MilestonePersistenceError::encodingFailed(), "MilestonePersistenceError.encodingFailed"),
        of(ProductTelemetryPersistenceError::encodingFailed(), "ProductTelemetryPersistenceError.encodingFailed"),
        of(ProductTelemetryPersistenceError::invalidParticipationChange(),
           "ProductTelemetryPersistenceError.invalidParticipationChange"),
    });
}

TEST(AcceptanceFailureTextTests, SharingErrorsNameTheirCase) {
    using Error = ShareMonthImageError;
    expectDescribed({
        of(Error(Error::Case::previewUnavailable), "ShareMonthImageError.previewUnavailable"),
        of(Error(Error::Case::renderingFailed), "ShareMonthImageError.renderingFailed"),
        of(Error(Error::Case::pngEncodingFailed), "ShareMonthImageError.pngEncodingFailed"),
    });
}

TEST(AcceptanceFailureTextTests, StoreErrorsNameTheirCaseWithTheirMessageQuoted) {
    using Error = ModelStoreError;
    expectDescribed({
        of(Error(Error::Case::storageFull, "database or disk is full", 13),
           R"(ModelStoreError.storageFull("database or disk is full"))"),
        of(Error(Error::Case::foreignDatabase, R"(a "table" of another program)"),
           R"(ModelStoreError.foreignDatabase("a \"table\" of another program"))"),
    });
}

TEST(AcceptanceFailureTextTests, TheHarnessesErrorsKeepTheirOwnTextAndOthersTheirMessage) {
    expectDescribed({
        of(AcceptanceAccessibilityError::queryFailed(-25202), "AcceptanceAccessibilityError.queryFailed(-25202)"),
        of(ApplicationAcceptanceError::invalidReportName("../x"),
           R"(ApplicationAcceptanceError.invalidReportName("../x"))"),
        of(CancellationError(), "CancellationError"),
    });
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
