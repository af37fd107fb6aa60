#include "Acceptance/AcceptanceTestSupport.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/StatisticsPickerControl.h"

#include <gmock/gmock.h>

namespace {

class ApplicationAcceptanceHarnessTests : public AcceptanceTest {
protected:
    static std::string notFound(const std::string& label) {
        return ApplicationAcceptanceError::controlNotFound(label).what();
    }

    static std::string pressed(ApplicationAcceptanceHarness& harness, const std::string& label) {
        return thrownText<ApplicationAcceptanceError>([&] { harness.activateControl(label); });
    }

    static YearMonth march2026() { return {std::nullopt, 2026, 3, false}; }
};

TEST_F(ApplicationAcceptanceHarnessTests, CalendarLabelsMoveTheShownMonth) {
    auto harness = launch(configuration());
    harness.activateControl("Next month");
    EXPECT_EQ(harness.visibleState().selectedMonth, (YearMonth{std::nullopt, 2026, 4, false}));
    harness.activateControl("Previous month");
    harness.activateControl("Previous month");
    EXPECT_EQ(harness.visibleState().selectedMonth, (YearMonth{std::nullopt, 2026, 2, false}));
    harness.activateControl("Today");
    EXPECT_EQ(harness.visibleState().selectedMonth, march2026());

    // With a day open, "Today" and month choices leave the month alone.
    harness.selectCalendarMonth({std::nullopt, 2026, 2, false});
    harness.activateCalendarDate(gregorianDay(2026, 2, 3));
    harness.activateControl("Today");
    EXPECT_EQ(harness.visibleState().selectedMonth, (YearMonth{std::nullopt, 2026, 2, false}));
    harness.activateControl("Close daily records");
    EXPECT_EQ(harness.visibleState().selectedCalendarDate, std::nullopt);
}

TEST_F(ApplicationAcceptanceHarnessTests, MonthNavigationStopsAtTheSupportedYears) {
    auto harness = launch(configuration());
    EXPECT_EQ(harness.supportedGregorianYearRange(), (GregorianYearRange{1977, 2076}));
    EXPECT_TRUE(harness.canShowPreviousMonth() && harness.canShowNextMonth());
    const YearMonth last{std::nullopt, 2076, 12, false};
    harness.selectCalendarMonth(last);
    EXPECT_FALSE(harness.canShowNextMonth());
    try {
        harness.activateControl("Next month");
        ADD_FAILURE() << "no error";
    } catch (const CalendarNavigationError& error) {
        EXPECT_EQ(error, CalendarNavigationError::invalidMonth(last));
    }
    EXPECT_EQ(harness.visibleState().selectedMonth, last);
    const YearMonth first{std::nullopt, 1977, 1, false};
    harness.selectCalendarMonth(first);
    EXPECT_FALSE(harness.canShowPreviousMonth());
    try {
        harness.activateControl("Previous month");
        ADD_FAILURE() << "no error";
    } catch (const CalendarNavigationError& error) {
        EXPECT_EQ(error, CalendarNavigationError::invalidMonth(first));
    }
}

TEST_F(ApplicationAcceptanceHarnessTests, PageLabelsAreNotOnScreenWhileStatisticsAreShown) {
    auto harness = launch(configuration());
    harness.activateControl("Activities");
    EXPECT_EQ(harness.visibleState().selectedPrimaryPage, "Activities");
    harness.activateControl("Calendar");
    harness.activateControl("View statistics");
    for (const std::string label : {"Calendar", "Activities", "Previous month", "Open settings", "View statistics",
                                    "Today", "Share month image", "参加匿名使用改进", "Close daily records"}) {
        EXPECT_EQ(pressed(harness, label), notFound(label));
    }
    EXPECT_EQ(pressed(harness, "Back to Activities"), notFound("Back to Activities"));
    harness.activateControl("Back to Calendar");
    EXPECT_EQ(harness.visibleState().presentedMainContent, "Calendar");
    harness.activateControl("Activities");
    EXPECT_EQ(harness.visibleState().selectedPrimaryPage, "Activities");
    harness.activateControl("View statistics");
    EXPECT_EQ(harness.visibleState().statisticsOrigin, "Activities");
    harness.activateControl("Back to Activities");
    EXPECT_EQ(harness.visibleState().presentedMainContent, "Activities");
}

TEST_F(ApplicationAcceptanceHarnessTests, UnknownLabelsAndLabelsOfClosedLayersAreNotFound) {
    auto harness = launch(configuration());
    for (const std::string label : {"", "today", "Today ", "Choose statistics month", "Monthly", "Choose year", "Jan",
                                    "Save image", "Delete activity"}) {
        EXPECT_EQ(pressed(harness, label), notFound(label));
    }
}

TEST_F(ApplicationAcceptanceHarnessTests, LayerLabelsOpenAndCloseTheirLayers) {
    const auto config = configuration();
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 1, 1)); });
    auto harness = launch(config);
    harness.activateControl("Open settings");
    EXPECT_EQ(harness.visibleState().presentedMainContent, "Settings");
    harness.requestHistoryClearing();
    harness.activateControl("Close settings");
    EXPECT_EQ(harness.visibleState().presentedMainContent, "Calendar");
    EXPECT_FALSE(harness.visibleState().isHistoryClearingConfirmationPresented);

    // The preview opens without waiting for its image.
    harness.activateControl("Share month image");
    EXPECT_EQ(harness.visibleState().visibleTexts.at(60), "Your month in view");
    EXPECT_EQ(harness.visibleState().shareImagePreview, std::nullopt);
    EXPECT_TRUE(runEventLoopUntil([&] { return harness.visibleState().shareImagePreview.has_value(); }));
    harness.activateControl("Close image preview");
    EXPECT_EQ(harness.visibleState().visibleTexts.size(), 60u);

    harness.activateCalendarDate(gregorianDay(2026, 3, 9));
    harness.activateControl("Go to Activities");
    const auto state = harness.visibleState();
    EXPECT_EQ(state.selectedPrimaryPage, "Activities");
    EXPECT_EQ(state.selectedCalendarDate, std::nullopt);
}

TEST_F(ApplicationAcceptanceHarnessTests, TheBannerShareStartsOnlyOnceTheCallerYields) {
    const auto config = withMilestones(configuration());
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 1, 1)); });
    auto harness = launch(config);
    harness.activateCalendarDate(gregorianDay(2026, 3, 9));
    harness.setCompletionLevel(CompletionLevel::complete, testID(1));
    harness.activateControl("Close daily records");
    ASSERT_TRUE(harness.visibleState().milestoneBanner.has_value());

    harness.activateControl("Share your progress →");
    EXPECT_EQ(harness.visibleState().visibleTexts.size(), 60u + 3); // the banner, no preview yet
    // Then the preview takes the banner's place.
    EXPECT_TRUE(runEventLoopUntil([&] {
        const auto state = harness.visibleState();
        return state.shareImagePreview.has_value() && !state.milestoneBanner.has_value();
    }));
}

TEST_F(ApplicationAcceptanceHarnessTests, ClosingTheBannerMarksItHandled) {
    const auto config = withMilestones(configuration());
    seed(config, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 1, 1)); });
    auto harness = launch(config);
    harness.activateCalendarDate(gregorianDay(2026, 3, 9));
    harness.setCompletionLevel(CompletionLevel::complete, testID(1));
    harness.activateControl("Close milestone banner");
    EXPECT_EQ(harness.visibleState().milestoneBanner, std::nullopt);
    EXPECT_TRUE(harness.visibleState().milestoneRecognition->isBannerHandled);
}

TEST_F(ApplicationAcceptanceHarnessTests, TheConsentLabelsJoinOrDecline) {
    auto joining = launch(configuration(), withTelemetry(capturingAdapter()));
    EXPECT_EQ(joining.visibleState().presentedMainContent, "匿名使用改进");
    joining.activateControl("参加匿名使用改进");
    EXPECT_EQ(joining.visibleState().productTelemetry.participation, ProductTelemetryParticipation::participating);
    joining.close();

    auto declining = launch(configuration(), withTelemetry(capturingAdapter()));
    declining.activateControl("暂不参加");
    EXPECT_EQ(declining.visibleState().productTelemetry.participation, ProductTelemetryParticipation::refused);
}

TEST_F(ApplicationAcceptanceHarnessTests, StatisticsLabelsDriveTheModeAndThePicker) {
    auto harness = launch(configuration());
    harness.activateControl("View statistics");
    EXPECT_EQ(pressed(harness, "Today"), notFound("Today")); // the picker is closed
    EXPECT_EQ(pressed(harness, "Choose year"), notFound("Choose year"));
    harness.activateControl("All time");
    EXPECT_EQ(harness.visibleState().selectedStatisticsMode, "All time");
    harness.activateControl("Choose statistics month"); // not offered in all-time mode
    EXPECT_EQ(harness.visibleState().statisticsPicker, std::nullopt);
    harness.activateControl("Monthly");

    harness.activateControl("Choose statistics month");
    harness.activateControl("Previous year");
    EXPECT_EQ(harness.visibleState().statisticsPicker->displayedYear, 2025);
    harness.activateControl("Feb 2025");
    EXPECT_EQ(harness.visibleState().selectedStatisticsMonth, (YearMonth{std::nullopt, 2025, 2, false}));
    EXPECT_EQ(harness.visibleState().statisticsPicker, std::nullopt);

    harness.activateControl("Choose statistics month");
    harness.activateControl("Choose year");
    harness.activateControl("Next 20 years");
    EXPECT_EQ(harness.visibleState().statisticsPicker->yearBlock, (GregorianYearRange{2040, 2059}));
    harness.activateControl("2041");
    harness.activateControl("Dec");
    EXPECT_EQ(harness.visibleState().selectedStatisticsMonth, (YearMonth{std::nullopt, 2041, 12, false}));

    harness.activateControl("Choose statistics month");
    harness.activateControl("Today");
    EXPECT_EQ(harness.visibleState().selectedStatisticsMonth, march2026());
    EXPECT_EQ(harness.visibleState().statisticsPicker, std::nullopt);
}

TEST_F(ApplicationAcceptanceHarnessTests, AYearOutsideTheSupportedRangeIsNotChosen) {
    auto harness = launch(configuration());
    harness.activateControl("View statistics");
    harness.activateControl("Choose statistics month");
    harness.activateControl("Choose year");
    for (int block = 0; block < 3; ++block) {
        harness.activateControl("Previous 20 years");
    }
    const auto picker = harness.visibleState().statisticsPicker;
    ASSERT_EQ(picker->yearBlock, (GregorianYearRange{1960, 1979}));
    EXPECT_EQ(pressed(harness, "1976"), notFound("1976"));
    EXPECT_EQ(harness.visibleState().statisticsPicker, picker);
    harness.activateControl("1977");
    EXPECT_EQ(harness.visibleState().statisticsPicker->displayedYear, 1977);
    EXPECT_EQ(pressed(harness, "Back to Activities"), notFound("Back to Activities"));
    harness.activateControl("Back to Calendar");
    EXPECT_EQ(harness.visibleState().statisticsPicker, std::nullopt);
}

TEST_F(ApplicationAcceptanceHarnessTests, ThePickerControlsActOnlyOnAnOpenPicker) {
    const auto runtime = makeRuntime(configuration());
    runtime->showStatistics();
    for (const std::string label : {"Jan", "2026", "Statistics month picker"}) {
        EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { activateStatisticsPickerControl(label, *runtime); }),
                  notFound(label));
    }
    // The fixed controls go to the runtime, which ignores them with the picker closed.
    for (const std::string label : {"Choose year", "Next year", "Previous 20 years", "Today"}) {
        activateStatisticsPickerControl(label, *runtime);
    }
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    EXPECT_EQ(runtime->selectedStatisticsMonth(), march2026());
}

TEST_F(ApplicationAcceptanceHarnessTests, TypedCallsThatThePageDoesNotOfferAreNotFound) {
    auto harness = launch(configuration());
    harness.activateControl("View statistics");
    EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { harness.selectCalendarMonth(march2026()); }),
              notFound("Choose month"));
    EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { harness.activateCalendarDate(gregorianDay(2026, 3, 2)); }),
              notFound("Date"));
    harness.selectStatisticsMonth({std::nullopt, 2026, 1, false});
    EXPECT_EQ(harness.visibleState().selectedStatisticsMonth, (YearMonth{std::nullopt, 2026, 1, false}));
    harness.activateControl("All time");
    EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { harness.selectStatisticsMonth(march2026()); }),
              notFound("Choose statistics month"));
    harness.activateControl("Back to Calendar");
    EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { harness.selectStatisticsMonth(march2026()); }),
              notFound("Choose statistics month"));
}

TEST_F(ApplicationAcceptanceHarnessTests, EditingGoesThroughTheActivitiesPage) {
    auto harness = launch(configuration());
    harness.beginActivityPresetCreation();
    harness.updateActivityPresetEdit(std::nullopt, std::nullopt);
    auto session = harness.visibleState().activityPresetEditSession;
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->name, "");
    harness.updateActivityPresetEdit("Run", std::nullopt);
    harness.updateActivityPresetEdit(std::nullopt, "#495C78");
    EXPECT_EQ(harness.visibleState().activityPresetEditSession->name, "Run");
    EXPECT_EQ(harness.visibleState().activityPresetEditSession->colorHex, "#495C78");
    const Uuid run = harness.submitActivityPresetEdit();

    harness.activateControl("Calendar");
    harness.beginActivityPresetEditing(run);
    EXPECT_EQ(harness.visibleState().selectedPrimaryPage, "Activities");
    EXPECT_EQ(harness.visibleState().activityPresetEditSession->activitySeriesID, run);
    harness.updateActivityPresetEdit("Walk", "#75BCA1");
    harness.submitActivityPresetEdit();
    const auto presets = harness.visibleState().activityPresets;
    ASSERT_EQ(presets.size(), 1u);
    EXPECT_EQ(presets[0].name, "Walk");
    EXPECT_EQ(presets[0].colorHex, "#75BCA1");
}

TEST_F(ApplicationAcceptanceHarnessTests, ThePreviewIsAwaitedAndItsFailureThrown) {
    auto harness = launch(configuration());
    const auto showing = harness.showShareImagePreview();
    EXPECT_FALSE(showing.isDone());
    awaitTask(showing);
    EXPECT_TRUE(harness.visibleState().shareImagePreview.has_value());
    harness.saveSharePNG(folder() / "March.png");
    EXPECT_TRUE(std::filesystem::exists(folder() / "March.png"));
    harness.close();

    ApplicationRuntime::Dependencies failing;
    failing.shareImageRender = &failingRender;
    auto failed = launch(configuration(), failing);
    EXPECT_THROW(awaitTask(failed.showShareImagePreview()), ShareMonthImageError);
}

TEST_F(ApplicationAcceptanceHarnessTests, AClosedHarnessRefusesEveryCall) {
    auto harness = launch(configuration());
    harness.close();
    EXPECT_THROW((void)harness.visibleState(), std::logic_error);
    EXPECT_THROW(harness.activateControl("Today"), std::logic_error);
    EXPECT_THROW(harness.writeReport("report.json"), std::logic_error);
}

} // namespace
