#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"
#include "Platform/Json.h"

#include <algorithm>
#include <fstream>
#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::IsEmpty;
using testing::SizeIs;

using Interaction = ApplicationAcceptanceInteraction;

class AcceptanceRunEndToEndTest : public EndToEndTest {
protected:
    // One activity recorded on two days of March 2026, so that the grid has lines to measure.
    void seedRecords() const {
        seed(configuration(), [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 3, 1));
            record(store, 1, gregorianDay(2026, 3, 2));
            record(store, 1, gregorianDay(2026, 3, 5), CompletionLevel::partial);
        });
    }

    static std::vector<std::string> keys(const auto& map) {
        std::vector<std::string> names;
        for (const auto& entry : map) {
            names.push_back(entry.first);
        }
        return names;
    }

    static bool isSortedByScalarValues(const std::vector<std::string>& texts) {
        return std::is_sorted(texts.begin(), texts.end()) &&
               std::adjacent_find(texts.begin(), texts.end()) == texts.end();
    }
};

TEST_F(AcceptanceRunEndToEndTest, ARunWithoutScriptReportsTheCalendarWithItsGeometryMeasured) {
    seedRecords();
    const VisibleApplicationState report = launch(program(), "report.json");

    EXPECT_EQ(report.presentedMainContent, "Calendar");
    EXPECT_EQ(report.selectedMonth, (YearMonth{std::nullopt, 2026, 3, false}));
    // One size per distinct day of the 42-day grid, keyed as the days are.
    EXPECT_THAT(report.calendarDayCellSizes, SizeIs(42));
    for (const VisibleCalendarDay& day : report.calendarMonth.days) {
        ASSERT_TRUE(report.calendarDayCellSizes.contains(day.accessibilityIdentifier)) << day.accessibilityIdentifier;
        EXPECT_GT(report.calendarDayCellSizes.at(day.accessibilityIdentifier).width, 0);
    }
    // The two recorded days' lines, each width the width of its frame.
    ASSERT_THAT(report.calendarActivityLineFrames, SizeIs(2));
    for (const auto& [identifier, frame] : report.calendarActivityLineFrames) {
        EXPECT_TRUE(identifier.starts_with("activity-line:")) << identifier;
        EXPECT_EQ(report.calendarActivityLineWidths.at(identifier), frame.width);
        EXPECT_GT(frame.width, 0);
    }
    EXPECT_THAT(report.statisticsRegionFrames, IsEmpty());
    const auto regions = keys(report.applicationRegionFrames);
    for (const char* region : {"root", "primary-shell", "top-bar", "page-switch", "primary-content", "today-action"}) {
        EXPECT_THAT(regions, Contains(region));
    }
    // Regions that are not on screen are left out without an error.
    EXPECT_FALSE(report.applicationRegionFrames.contains("milestone-banner"));
    EXPECT_FALSE(report.applicationRegionFrames.contains("settings-dialog"));

    // The first screen's texts with the calendar content's labels, sorted and unique.
    EXPECT_THAT(report.visibleTexts, Contains("Activities"));
    EXPECT_THAT(report.visibleTexts, Contains("Calendar"));
    EXPECT_THAT(report.visibleTexts, Contains("Date, Tuesday, Mar 10, 2026, today"));
    EXPECT_TRUE(isSortedByScalarValues(report.visibleTexts));

    EXPECT_TRUE(std::filesystem::is_regular_file(output() / "report.json"));
    EXPECT_FALSE(std::filesystem::exists(output() / "report.json.error"));
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

TEST_F(AcceptanceRunEndToEndTest, ControlLabelsNavigateMonthsPagesAndTheSettingsLayer) {
    seedRecords();
    const VisibleApplicationState report = launch(program(), "labels.json",
                                                  {"Next month", "Next month", "Today", "Activities", "Calendar",
                                                   "Open settings", "Settings backdrop", "Previous month"});

    EXPECT_EQ(report.selectedMonth, (YearMonth{std::nullopt, 2026, 2, false}));
    EXPECT_EQ(report.presentedMainContent, "Calendar");
    EXPECT_EQ(report.selectedPrimaryPage, "Calendar");
    EXPECT_THAT(report.calendarDayCellSizes, SizeIs(42));
    // February shows no record.
    EXPECT_THAT(report.calendarActivityLineFrames, IsEmpty());
    EXPECT_TRUE(report.applicationRegionFrames.contains("month-context"));
    EXPECT_FALSE(report.applicationRegionFrames.contains("settings-backdrop"));
    EXPECT_THAT(report.visibleTexts, Contains("Date, Sunday, Feb 1, 2026"));
}

TEST_F(AcceptanceRunEndToEndTest, StatisticsOpenedByTheirLabelAreMeasuredInsteadOfTheCalendar) {
    const VisibleApplicationState report = launch(program(), "statistics.json", {"View statistics"});
    EXPECT_EQ(report.presentedMainContent, "Statistics");
    EXPECT_EQ(keys(report.statisticsRegionFrames), (std::vector<std::string>{"list", "mode", "rules"}));
    EXPECT_THAT(report.calendarDayCellSizes, IsEmpty());
    EXPECT_THAT(report.calendarActivityLineFrames, IsEmpty());
    EXPECT_THAT(report.calendarActivityLineWidths, IsEmpty());
}

TEST_F(AcceptanceRunEndToEndTest, AFailingStepWritesThePhaseAndTheErrorBesideTheReportAndToStandardError) {
    struct Case {
        std::vector<std::string> controls;
        std::vector<Interaction> interactions;
        std::string failure;
    };
    const std::string missing = R"(MorrowleafKit.ApplicationAcceptanceError.controlNotFound("No such control"))";
    const Case cases[] = {
        // A control label's failure stands as thrown.
        {{"No such control"},
         {},
         "Acceptance phase: interactions\nUnable to write acceptance report: " + missing + "\n"},
        // A script step's failure is wrapped with the step.
        {{"Next month"},
         {Interaction::ActivateControl{"No such control"}},
         "Acceptance phase: interactions\nUnable to write acceptance report: "
         "MorrowleafKit.AcceptanceAccessibilityError.interactionFailed(" +
             AcceptanceDebugText::quoted(
                 R"(MorrowleafKit.ApplicationAcceptanceInteraction.activateControl(label: "No such control"))") +
             ", " + AcceptanceDebugText::quoted(missing) + ")\n"},
    };
    for (const Case& item : cases) {
        const ApplicationAcceptanceError error =
            launchFailure(program(), "failed.json", item.controls, item.interactions);
        ASSERT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed);
        const std::string& text = *error.text();
        // "status 1, reason 1: ", then standard error, which ends with the failure text, then the failure file.
        EXPECT_TRUE(text.starts_with("status 1, reason 1: ")) << text;
        EXPECT_EQ(readText(output() / "failed.json.error"), item.failure);
        EXPECT_TRUE(text.ends_with(item.failure + item.failure)) << text;
        EXPECT_FALSE(std::filesystem::exists(output() / "failed.json"));
        EXPECT_THAT(launcherLeftovers(), IsEmpty());
    }
}

TEST_F(AcceptanceRunEndToEndTest, AZeroTimeoutStopsTheChildAndEndsInLaunchTimedOut) {
    const ApplicationAcceptanceError error = launchFailure(program(), "late.json", {}, {}, 0);
    EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchTimedOut);
    EXPECT_FALSE(std::filesystem::exists(output() / "late.json"));
    EXPECT_THAT(launcherLeftovers(), IsEmpty());
}

TEST_F(AcceptanceRunEndToEndTest, StaleFilesGoBeforeTheChildStartsButAFolderOfThatNameStays) {
    std::filesystem::create_directories(output() / "report.json.error");
    std::ofstream(output() / "report.json.error" / "kept") << "kept";
    std::ofstream(folder() / "elsewhere.json") << "stale";
    std::filesystem::create_symlink(folder() / "elsewhere.json", output() / "report.json");

    const VisibleApplicationState report = launch(program(), "report.json");
    EXPECT_EQ(report.presentedMainContent, "Calendar");
    EXPECT_TRUE(std::filesystem::is_regular_file(output() / "report.json"));
    // The link went, not what it pointed at; the folder and what it holds stayed.
    EXPECT_EQ(readText(folder() / "elsewhere.json"), "stale");
    EXPECT_EQ(readText(output() / "report.json.error" / "kept"), "kept");
}

TEST_F(AcceptanceRunEndToEndTest, TheLauncherRefusesANameThatIsNoPlainFileNameBeforeTouchingAnything) {
    for (const std::string name : {"", ".", "..", "../x.json", "a/b.json"}) {
        const ApplicationAcceptanceError error = launchFailure(program(), name);
        EXPECT_EQ(error, ApplicationAcceptanceError::invalidReportName(name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(output()));
}

TEST_F(AcceptanceRunEndToEndTest, TheProgramRefusesABadReportNameAfterItsRunAndWritesNoFailureFileForIt) {
    const std::filesystem::path file = writeConfiguration(childConfiguration());
    for (const std::string name : {"../escaped.json", "..", ""}) {
        const ByHand run = runByHand(name, file);
        EXPECT_FALSE(run.crashed) << name;
        EXPECT_NE(run.exitCode, 0) << name;
        EXPECT_NE(run.standardError.find("Acceptance phase: pre-interaction\nUnable to write acceptance report: "
                                         "MorrowleafKit.ApplicationAcceptanceError.invalidReportName(" +
                                         AcceptanceDebugText::quoted(name) + ")\n"),
                  std::string::npos)
            << run.standardError;
    }
    // Nothing was written, neither in the output folder nor beside it.
    EXPECT_FALSE(std::filesystem::exists(output()));
    EXPECT_FALSE(std::filesystem::exists(folder() / "escaped.json"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "escaped.json.error"));
    EXPECT_FALSE(std::filesystem::exists(folder() / "..error"));
}

TEST_F(AcceptanceRunEndToEndTest, UndecodableListsLeaveTheProgramARunWithoutThem) {
    const std::filesystem::path file = writeConfiguration(childConfiguration());
    struct Case {
        std::string controls;
        std::string interactions;
        YearMonth month;
    };
    const Case cases[] = {
        // A number among the labels empties the list; an object is no script.
        {R"(["Next month", 3])", R"({"pressEscape":{}})", {std::nullopt, 2026, 3, false}},
        // The other list still counts.
        {R"(["Next month"])", "not JSON", {std::nullopt, 2026, 4, false}},
    };
    for (const Case& item : cases) {
        const ByHand run = runByHand("undecodable.json", file, item.controls, item.interactions);
        ASSERT_EQ(run.exitCode, 0) << run.standardError;
        const auto report = Json::read<VisibleApplicationState>(Json::parse(readText(output() / "undecodable.json")));
        EXPECT_EQ(report.selectedMonth, item.month) << item.controls;
    }
}

TEST_F(AcceptanceRunEndToEndTest, AnUnusableConfigurationEndsStartUpBeforeAnyRun) {
    const ByHand run = runByHand("report.json", folder() / "missing-configuration.json", R"(["Today"])");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.standardError.find("Unable to start Quillory: "), std::string::npos) << run.standardError;
    EXPECT_FALSE(std::filesystem::exists(output()));
}

} // namespace
