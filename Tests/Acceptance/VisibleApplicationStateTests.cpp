/*
 * Drives the application through an acceptance harness, has it write its visible state as a JSON
 * report, and checks the keys and values found there. A typical test seeds a store, launches the
 * harness on the same configuration, performs a few actions and reads the report back from disk
 * through the fixture's `report` helper. Absent state must be missing as a key, while empty lists
 * and maps stay in the report, so many checks compare the exact set of optional keys. Several
 * tests also decode the report and compare it with the harness's in-memory state, which ties
 * writing and reading together. The last tests cover decoding failures, the JSON form of measured
 * geometry and the rules for the output file.
 */
#include "Acceptance/AcceptanceTestSupport.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/VisibleTexts.h"
#include "Platform/Json.h"

#include <QFile>
#include <gmock/gmock.h>
#include <set>

namespace {

// The set has two uses: presentOptionalKeys looks up which of these a report holds, and
// AReportNeedsEveryKeyButTheOptionalOnes treats a written key outside it as required. A new
// optional field has to be added here as well. Otherwise the exact-set checks would not notice it,
// and the required-key loop would expect decoding to fail without it.
const std::set<std::string> optionalKeys = {"statisticsOrigin",
                                            "statisticsPicker",
                                            "selectedCalendarDate",
                                            "activityPresetEditSession",
                                            "milestoneRecognition",
                                            "milestoneBanner",
                                            "activityPresetDeletionConfirmation",
                                            "dateInspector",
                                            "shareImagePreview",
                                            "shareImageFailureFeedback",
                                            "validationFeedback"};
// These are required keys even when nothing has been measured: the calendar report must hold them
// as empty objects, not drop them.
const std::vector<std::string> geometryKeys = {"statisticsRegionFrames", "calendarActivityLineWidths",
                                               "calendarActivityLineFrames", "calendarDayCellSizes",
                                               "applicationRegionFrames"};

// The helpers prepare a store before launch or read a written report afterwards. They keep no
// state of their own in the fixture, so the configuration returned by a seeding helper is what
// links the seeded data to the harness started from it.
class VisibleApplicationStateTests : public AcceptanceTest {
protected:
    // Activity 1 recorded on 2 and 3 March (partially on the 3rd), activity 2; today is 10 March.
    ApplicationConfiguration seededConfiguration(ApplicationConfiguration config) {
        // The days are chosen for the numbers checked later. Both activities start before March,
        // so by 10 March each has ten tracked days in the month, and the two records of activity 1
        // make "2/10" in the monthly statistics.
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            record(store, 1, gregorianDay(2026, 3, 2));
            record(store, 1, gregorianDay(2026, 3, 3), CompletionLevel::partial);
            addActivity(store, 2, gregorianDay(2026, 1, 1));
        });
        return config;
    }

    // Milestone titles on, two activities without records: the first recorded day is a milestone.
    ApplicationConfiguration unrecordedWithMilestones() {
        // The store has to start without records: setting one completion level then brings the
        // recording day total from 0 to 1, which is the milestone threshold the tests expect.
        const auto config = withMilestones(configuration());
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            addActivity(store, 2, gregorianDay(2026, 1, 1));
        });
        return config;
    }

    // The report as the harness writes it, parsed back.
    nlohmann::json report(ApplicationAcceptanceHarness& harness) {
        // The name is the same for each call, so a second report in one test replaces the first. A
        // test that needs the earlier values must keep the parsed JSON, not the path.
        const auto path = harness.writeReport("report.json");
        EXPECT_EQ(path, folder() / "Output" / "report.json");
        QFile file(QString::fromStdString(path.string()));
        // EXPECT is used because ASSERT needs a function returning void. The open call sits inside
        // the check and must run before readAll.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return Json::parse(file.readAll().toStdString());
    }

    // The optional keys a report holds.
    static std::set<std::string> presentOptionalKeys(const nlohmann::json& report) {
        std::set<std::string> present;
        for (const auto& key : optionalKeys) {
            // contains is also true for a key whose value is null, so an absent state written as
            // null would show up in the set and fail the comparison.
            if (report.contains(key)) {
                present.insert(key);
            }
        }
        return present;
    }

    // A month is encoded with its leap flag, so an expected value without isLeapMonth would not
    // compare equal.
    static nlohmann::json month(std::int64_t year, std::int64_t monthNumber) {
        return nlohmann::json{{"year", year}, {"month", monthNumber}, {"isLeapMonth", false}};
    }
};

TEST_F(VisibleApplicationStateTests, TheCalendarPageReportLeavesOutWhatIsAbsentAndKeepsEmptyMaps) {
    auto harness = launch(seededConfiguration(configuration()));
    const nlohmann::json written = report(harness);

    // With no page opened, no day selected and no edit under way, none of the optional states
    // exists.
    EXPECT_EQ(presentOptionalKeys(written), std::set<std::string>{});
    for (const auto& key : geometryKeys) {
        EXPECT_EQ(written.at(key), nlohmann::json::object()) << key;
    }
    EXPECT_EQ(written.at("selectedPrimaryPage"), "Calendar");
    EXPECT_EQ(written.at("primaryPageChoices"), nlohmann::json::array({"Activities", "Calendar"}));
    EXPECT_EQ(written.at("presentedMainContent"), "Calendar");
    EXPECT_EQ(written.at("selectedStatisticsMode"), "Monthly");
    EXPECT_EQ(written.at("selectedStatisticsMonth"), month(2026, 3));
    EXPECT_EQ(written.at("selectedMonth"), month(2026, 3));
    // The statistics mode and month are reported even while the calendar is shown, but the rows
    // stay empty until the statistics page is open.
    EXPECT_EQ(written.at("monthlyStatisticsRows"), nlohmann::json::array());
    EXPECT_EQ(written.at("lifetimeStatisticsRows"), nlohmann::json::array());
    EXPECT_EQ(written.at("calendarMonth").at("monthTitle"), "Mar 2026");
    // The grid has a fixed 42 cells, six weeks of seven days, although March has only 31 days.
    EXPECT_EQ(written.at("calendarMonth").at("days").size(), 42u);
    // The 60 texts are 2 page choices, 9 calendar titles and controls, 7 weekday labels and 42
    // days. Index 2 is therefore the page's own heading, the first text after the page choices.
    EXPECT_EQ(written.at("visibleTexts").size(), 60u);
    EXPECT_EQ(written.at("visibleTexts").at(2), "Calendar");
    EXPECT_EQ(written.at("activityPresetCount"), 2);
    EXPECT_EQ(written.at("activityPresets").at(1).at("name"), "Activity 2");
    EXPECT_EQ(written.at("activityRecords").size(), 2u);
    // Days are counted, not completion: the partial record of 3 March counts as fully as the
    // complete one of 2 March.
    EXPECT_EQ(written.at("recordingDayTotal"), 2);
    EXPECT_EQ(written.at("endedActivitySeries"), nlohmann::json::array());
    EXPECT_EQ(written.at("historySnapshots"), nlohmann::json::array());
    EXPECT_EQ(written.at("isHistoryClearingConfirmationPresented"), false);
    EXPECT_EQ(written.at("environment"),
              nlohmann::json::parse(R"({"today":{"year":2026,"month":3,"day":10,"isLeapMonth":false},
        "localeIdentifier":"en_US","calendarIdentifier":"gregorian","firstWeekday":1,
        "timeZoneIdentifier":"America/New_York"})"));
    EXPECT_EQ(written.at("currentInstant"), now.secondsSinceReferenceDate);
    // The identity is only required to be non-empty, since the test has no fixed value to compare
    // it with.
    EXPECT_FALSE(written.at("localStorageIdentity").get<std::string>().empty());
    EXPECT_EQ(written.at("productTelemetry"), nlohmann::json::parse(R"({"participation":"unavailable",
        "isParticipationPromptPresented":false,"adapterEffects":[],"queuedEvents":[]})"));

    // The file reads back as the state, which stays the same while nothing changes.
    EXPECT_EQ(written.get<VisibleApplicationState>(), harness.visibleState());
    // Reading the state twice must give equal values, so reading may not change anything that is
    // itself reported.
    EXPECT_EQ(harness.visibleState(), harness.visibleState());
}

TEST_F(VisibleApplicationStateTests, AnOpenDayReportsItsDateInspectorAndTheMilestone) {
    auto harness = launch(unrecordedWithMilestones());
    // The day has to be opened first: setCompletionLevel takes a level and an activity but no
    // date, so it acts on the selected day.
    harness.activateCalendarDate(gregorianDay(2026, 3, 9));
    harness.setCompletionLevel(CompletionLevel::complete, testID(2));
    const nlohmann::json written = report(harness);

    // One recorded day brings both milestone keys at once: the recognition holds the threshold and
    // instant, the banner holds the texts shown for it.
    EXPECT_EQ(presentOptionalKeys(written), (std::set<std::string>{"selectedCalendarDate", "dateInspector",
                                                                   "milestoneRecognition", "milestoneBanner"}));
    EXPECT_EQ(written.at("selectedCalendarDate"),
              nlohmann::json::parse(R"({"year":2026,"month":3,"day":9,"isLeapMonth":false})"));
    EXPECT_EQ(written.at("dateInspector").at("dateLabel"), "Monday, Mar 9, 2026");
    EXPECT_EQ(written.at("dateInspector").at("rows").size(), 2u);
    EXPECT_EQ(written.at("recordingDayTotal"), 1);
    EXPECT_EQ(written.at("milestoneRecognition").at("threshold"), 1);
    EXPECT_EQ(written.at("milestoneRecognition").at("recognizedAt"), now.secondsSinceReferenceDate);
    EXPECT_EQ(written.at("milestoneBanner").at("shareActionLabel"), "Share your progress →");
    // The calendar page fills indexes 0 to 59, so index 60 is the first text of the inspector,
    // which follows the grid.
    EXPECT_EQ(written.at("visibleTexts").at(60), "Daily records");
    EXPECT_EQ(written.get<VisibleApplicationState>(), harness.visibleState());
}

TEST_F(VisibleApplicationStateTests, StatisticsReportOnlyTheRowsOfTheShownModeAndTheOpenPicker) {
    auto harness = launch(seededConfiguration(configuration()));
    harness.activateControl("View statistics");
    harness.activateControl("Choose statistics month");
    nlohmann::json written = report(harness);
    // The picker's key exists only while the picker is open, whereas the origin stays for as long
    // as the statistics page is shown.
    EXPECT_EQ(presentOptionalKeys(written), (std::set<std::string>{"statisticsOrigin", "statisticsPicker"}));
    EXPECT_EQ(written.at("presentedMainContent"), "Statistics");
    EXPECT_EQ(written.at("statisticsOrigin"), "Calendar");
    EXPECT_EQ(written.at("statisticsPicker").at("mode"), "month");
    EXPECT_EQ(written.at("statisticsPicker").at("monthChoices").size(), 12u);
    EXPECT_EQ(written.at("monthlyStatisticsRows").size(), 2u);
    EXPECT_EQ(written.at("monthlyStatisticsRows").at(0).at("recordedDayFractionText"), "2/10");
    EXPECT_EQ(written.at("lifetimeStatisticsRows"), nlohmann::json::array());
    // Statistics replace the main content without changing the selected primary page, so the two
    // keys differ here on purpose.
    EXPECT_EQ(written.at("selectedPrimaryPage"), "Calendar");

    // Changing to years keeps the same picker open and alters only its mode.
    harness.activateControl("Choose year");
    EXPECT_EQ(report(harness).at("statisticsPicker").at("mode"), "year");
    harness.activateControl("Today");
    harness.activateControl("All time");
    written = report(harness);
    // The picker has gone by this point, and the rows have changed places: the lifetime list is
    // filled and the monthly one is empty, because only the shown mode reports rows.
    EXPECT_EQ(presentOptionalKeys(written), std::set<std::string>{"statisticsOrigin"});
    EXPECT_EQ(written.at("selectedStatisticsMode"), "All time");
    EXPECT_EQ(written.at("monthlyStatisticsRows"), nlohmann::json::array());
    EXPECT_EQ(written.at("lifetimeStatisticsRows").size(), 2u);
    EXPECT_EQ(written.get<VisibleApplicationState>(), harness.visibleState());
}

TEST_F(VisibleApplicationStateTests, EditingReportsTheEditorAndItsFeedback) {
    auto harness = launch(seededConfiguration(configuration()));
    harness.beginActivityPresetCreation();
    // The name is already taken by a seeded activity, which makes the submit below fail.
    harness.updateActivityPresetEdit("Activity 1", std::nullopt);
    EXPECT_ANY_THROW(harness.submitActivityPresetEdit());
    const nlohmann::json written = report(harness);
    // A refused submit throws but leaves the edit session open with the typed name, so the editor
    // and the feedback are reported together.
    EXPECT_EQ(presentOptionalKeys(written), (std::set<std::string>{"activityPresetEditSession", "validationFeedback"}));
    EXPECT_EQ(written.at("selectedPrimaryPage"), "Activities");
    EXPECT_EQ(written.at("presentedMainContent"), "Activities");
    const nlohmann::json& session = written.at("activityPresetEditSession");
    EXPECT_FALSE(session.contains("activitySeriesID")); // a new activity
    EXPECT_EQ(session.at("name"), "Activity 1");
    // The feedback is the same string as the last visible text, because the toast is listed after
    // the page's own texts.
    EXPECT_EQ(written.at("validationFeedback"), written.at("visibleTexts").back());
    EXPECT_EQ(written.get<VisibleApplicationState>(), harness.visibleState());
}

TEST_F(VisibleApplicationStateTests, ConfirmationsAreReported) {
    auto harness = launch(seededConfiguration(configuration()));
    harness.activateControl("Activities");
    // The request only puts up the confirmation. Nothing is deleted until
    // confirmActivityPresetDeletion runs, which is why the activity count is checked after that
    // call.
    harness.requestActivityPresetDeletion(testID(1));
    nlohmann::json written = report(harness);
    EXPECT_EQ(presentOptionalKeys(written), std::set<std::string>{"activityPresetDeletionConfirmation"});
    EXPECT_EQ(written.at("activityPresetDeletionConfirmation"),
              (nlohmann::json{{"activitySeriesID", testID(1).uuidString()},
                              {"activityName", "Activity 1"},
                              {"message", ApplicationRuntime::activityDeletionMessage}}));
    harness.confirmActivityPresetDeletion();
    written = report(harness);
    EXPECT_EQ(written.at("activityPresetCount"), 1);
    // Deletion takes the activity out of the current list but keeps its past: one ended series,
    // and two snapshots matching its records of 2 and 3 March.
    EXPECT_EQ(written.at("endedActivitySeries").size(), 1u);
    EXPECT_EQ(written.at("historySnapshots").size(), 2u);

    harness.activateControl("Open settings");
    harness.requestHistoryClearing();
    written = report(harness);
    EXPECT_EQ(written.at("presentedMainContent"), "Settings");
    EXPECT_EQ(written.at("isHistoryClearingConfirmationPresented"), true);
    // The confirmation takes the place of the settings texts, so its title directly follows the
    // two page choices.
    EXPECT_EQ(written.at("visibleTexts").at(2), "Clear history?");
}

TEST_F(VisibleApplicationStateTests, ThePreviewIsReportedOnlyWhileItsImageIsReadyAndKeepsItAfterAFailedSave) {
    auto dependencies = quickImages();
    // Rendering still works with these dependencies and only the file write fails, so the test can
    // reach a ready preview before the save goes wrong.
    dependencies.shareImageWrite = [](const QByteArray&, const std::filesystem::path&) {
        throw std::runtime_error("disk full");
    };
    auto harness = launch(seededConfiguration(configuration()), dependencies);
    harness.activateControl("Share month image");
    EXPECT_EQ(presentOptionalKeys(report(harness)), std::set<std::string>{}); // preparing
    // Awaiting the task lets the image finish. Only then does the preview key appear; while the
    // image was being prepared the report had no optional key at all.
    awaitTask(harness.showShareImagePreview());
    nlohmann::json written = report(harness);
    EXPECT_EQ(presentOptionalKeys(written), std::set<std::string>{"shareImagePreview"});
    EXPECT_EQ(written.at("shareImagePreview").at("month").at("monthTitle"), "Mar 2026");
    EXPECT_EQ(written.at("shareImagePreview").at("imagePixelSize"),
              (nlohmann::json{{"width", 2800}, {"height", 1828}}));

    // A failed save must not close the preview. Its key stays and the failure text is added beside
    // it, so the save can be tried again.
    EXPECT_ANY_THROW(harness.saveSharePNG(folder() / "March.png"));
    written = report(harness);
    EXPECT_EQ(presentOptionalKeys(written), (std::set<std::string>{"shareImagePreview", "shareImageFailureFeedback"}));
    EXPECT_EQ(written.at("shareImageFailureFeedback"), "Image export failed. Please try again.");
    EXPECT_EQ(written.get<VisibleApplicationState>(), harness.visibleState());
}

TEST_F(VisibleApplicationStateTests, AFixedCurrentInstantIsReportedWithoutAProvider) {
    auto config = configuration();
    config.currentInstant = Instant{800000000};
    // The harness is launched directly, not through the fixture's launch helper, so that the
    // instant in the configuration is the one in effect.
    auto harness = ApplicationAcceptanceHarness::launch(config);
    EXPECT_EQ(harness.visibleState().currentInstant, Instant{800000000});
    EXPECT_EQ(report(harness).at("currentInstant"), 800000000.0);
}

TEST_F(VisibleApplicationStateTests, AReportNeedsEveryKeyButTheOptionalOnes) {
    auto harness = launch(unrecordedWithMilestones());
    harness.activateCalendarDate(gregorianDay(2026, 3, 9));
    harness.setCompletionLevel(CompletionLevel::complete, testID(2));
    const nlohmann::json written = report(harness);

    nlohmann::json withoutOptionals = written;
    // Erasing a key that is not there does nothing, so the loop can run over the whole set
    // although this report holds only four of them.
    for (const auto& key : optionalKeys) {
        withoutOptionals.erase(key);
    }
    auto expected = harness.visibleState();
    // These four are the optional states this scenario produces. Resetting them in the live state
    // gives what decoding must yield when the keys are missing: empty optionals, not an error.
    expected.selectedCalendarDate.reset();
    expected.dateInspector.reset();
    expected.milestoneRecognition.reset();
    expected.milestoneBanner.reset();
    EXPECT_EQ(withoutOptionals.get<VisibleApplicationState>(), expected);

    for (const auto& [key, value] : written.items()) {
        if (optionalKeys.contains(key)) {
            continue;
        }
        // A fresh copy in each round means exactly one key is missing, so a throw can be blamed on
        // that key, which is also printed on failure.
        nlohmann::json incomplete = written;
        incomplete.erase(key);
        EXPECT_THROW((void)incomplete.get<VisibleApplicationState>(), JsonDecodingError) << key;
    }
    nlohmann::json badFrame = written;
    // The frame lacks its height. The expected error path names the map and the entry,
    // "applicationRegionFrames.calendar", but not the missing field.
    badFrame["applicationRegionFrames"] =
        nlohmann::json{{"calendar", nlohmann::json{{"x", 1}, {"y", 2}, {"width", 3}}}};
    try {
        (void)badFrame.get<VisibleApplicationState>();
        // Reaching this line means the broken frame was accepted. Without it the test would pass
        // silently when nothing is thrown.
        ADD_FAILURE() << "decoded";
    } catch (const JsonDecodingError& error) {
        EXPECT_EQ(error.path(), "applicationRegionFrames.calendar");
    }
}

TEST_F(VisibleApplicationStateTests, MeasuredMapsAndFramesKeepTheirJsonForm) {
    auto state = launch(configuration()).visibleState();
    // The maps are filled by hand because this launch measures nothing. The JSON library compares
    // numbers by value, so 300 in the expected text equals a floating-point 300.
    state.statisticsRegionFrames["mode"] = {1, 2.5, 300, 40};
    state.calendarActivityLineWidths["activity-line:x"] = 12.5;
    state.calendarDayCellSizes["calendar-day:none:2026:3:1:ordinary"] = {120, 96};
    const nlohmann::json encoded = state;
    EXPECT_EQ(encoded.at("statisticsRegionFrames"),
              nlohmann::json::parse(R"({"mode":{"x":1,"y":2.5,"width":300,"height":40}})"));
    EXPECT_EQ(encoded.at("calendarActivityLineWidths"), nlohmann::json::parse(R"({"activity-line:x":12.5})"));
    EXPECT_EQ(encoded.at("calendarDayCellSizes"),
              nlohmann::json::parse(R"({"calendar-day:none:2026:3:1:ordinary":{"width":120,"height":96}})"));
    EXPECT_EQ(encoded.get<VisibleApplicationState>(), state);
}

// ---- Writing

TEST_F(VisibleApplicationStateTests, ARefusedNameWritesNothingAndAGoodOneMakesTheFoldersAndReplaces) {
    auto config = configuration();
    config.outputDirectory = folder() / "runs" / "today";
    auto harness = launch(config);
    // A report name must be a plain file name. Dots, a nested path and an absolute path are
    // refused, so a report cannot land outside the output directory.
    for (const std::string name : {"", ".", "..", "nested/report.json", "/tmp/report.json"}) {
        EXPECT_EQ(thrownText<ApplicationAcceptanceError>([&] { harness.writeReport(name); }),
                  ApplicationAcceptanceError::invalidReportName(name).what());
    }
    // Checking the upper folder shows that neither launching nor a refused name creates any part
    // of the output path. The first accepted write makes both levels.
    EXPECT_FALSE(std::filesystem::exists(folder() / "runs"));

    EXPECT_EQ(harness.writeReport("report.json"), config.outputDirectory / "report.json");
    harness.activateControl("Activities");
    const auto path = harness.writeReport("report.json");
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(Json::parse(file.readAll().toStdString()).at("selectedPrimaryPage"), "Activities");
    // One entry after two writes shows that the second report replaced the first and that no extra
    // file stayed behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(config.outputDirectory),
                            std::filesystem::directory_iterator()),
              1);
}

} // namespace
