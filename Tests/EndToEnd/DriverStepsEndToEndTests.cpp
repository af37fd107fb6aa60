#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"

#include <QImageReader>
#include <QString>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <gmock/gmock.h>

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

using Interaction = ApplicationAcceptanceInteraction;
using Script = std::vector<Interaction>;

// Scripts that move and delete activities, clear history, close layers, bring the window back, check transitions
// and save the month image, run by the built program through the launcher.
class DriverStepsEndToEndTest : public EndToEndTest {
protected:
    // A step's error as the failure text carries it, inside the step's own.
    static std::string carried(const std::string& debugText) { return AcceptanceDebugText::quoted(debugText); }

    ApplicationConfiguration withMotion(bool reduced) const {
        ApplicationConfiguration result = childConfiguration();
        result.reduceMotionOverride = reduced;
        return result;
    }

    std::vector<std::string> presetNames() {
        const auto runtime = makeRuntime(childConfiguration());
        std::vector<std::string> names;
        for (const VisibleActivityPreset& preset : runtime->activityPresets()) {
            names.push_back(preset.name);
        }
        return names;
    }

    // The sample count of the last transition a failed run checked, from the note the run wrote to its standard
    // error (which the launcher's failure carries); nothing when no transition was sampled.
    static std::optional<int> lastSampleCount(const std::string& text) {
        static const std::string opening = "Transition of ";
        std::optional<int> count;
        for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at + 1)) {
            // "Transition of <identifier>: <digits> samples"; the identifier holds no white space.
            const std::size_t name = at + opening.size();
            const std::size_t space = text.find_first_of(" \t\r\n", name);
            if (space == std::string::npos || space < name + 2 || text[space - 1] != ':' || text[space] != ' ') {
                continue;
            }
            const std::size_t digits = space + 1;
            std::size_t end = digits;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
                ++end;
            }
            if (end > digits && text.compare(end, 8, " samples") == 0) {
                count = std::stoi(text.substr(digits, end - digits));
            }
        }
        return count;
    }

    std::vector<std::string> outputFiles() const {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(output())) {
            files.push_back(entry.path().filename().string());
        }
        return files;
    }
};

TEST_F(DriverStepsEndToEndTest, AnActivityIsMovedThenDeletedIntoHistoryAndASecondConfirmationFails) {
    seed(configuration(), [](LocalPersistence& store) {
        for (int number = 1; number <= 3; ++number) {
            addActivity(store, number, gregorianDay(2026, 3, 1));
        }
        record(store, 2, gregorianDay(2026, 3, 2));
    });
    const std::string text = failure({
        Interaction::ActivateControl{"Activities"},
        Interaction::MoveActivityPreset{"Activity 3", 0},
        Interaction::RequestActivityPresetDeletion{"Activity 2"},
        Interaction::ConfirmActivityPresetDeletion{},
        Interaction::ConfirmActivityPresetDeletion{},
    });
    EXPECT_THAT(text, HasSubstr("confirmActivityPresetDeletion"));
    EXPECT_THAT(text, HasSubstr(carried("MorrowleafKit.ActivityPresetManagementError.presetNotFound")));

    // The first confirmation's effect stays: the activity ended, its record kept as history.
    EXPECT_THAT(presetNames(), ElementsAre("Activity 3", "Activity 1"));
    const auto runtime = makeRuntime(childConfiguration());
    ASSERT_EQ(runtime->endedActivitySeries().size(), 1u);
    EXPECT_EQ(runtime->endedActivitySeries().front().activityName, "Activity 2");
    EXPECT_EQ(runtime->recordingDayTotal(), 1);
}

TEST_F(DriverStepsEndToEndTest, HistoryAndThenAllDataAreClearedThroughTheSettingsPage) {
    seed(configuration(), [](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 3, 1));
        addActivity(store, 2, gregorianDay(2026, 3, 1));
        record(store, 1, gregorianDay(2026, 3, 2));
        record(store, 2, gregorianDay(2026, 3, 5), CompletionLevel::partial);
    });
    const VisibleApplicationState report = run({
        Interaction::ActivateControl{"Open settings"},
        Interaction::VerifyHistoryClearingConfirmation{},
        Interaction::ClearHistoryThroughSettings{},
    });
    EXPECT_THAT(report.activityRecords, IsEmpty());
    EXPECT_EQ(report.recordingDayTotal, 0);
    EXPECT_EQ(report.activityPresetCount, 2);

    const VisibleApplicationState cleared = run({
        Interaction::ActivateControl{"Open settings"},
        Interaction::ClearAllDataThroughSettings{},
    });
    EXPECT_THAT(cleared.activityPresets, IsEmpty());
    EXPECT_THAT(cleared.endedActivitySeries, IsEmpty());
    EXPECT_THAT(cleared.historySnapshots, IsEmpty());
    EXPECT_FALSE(cleared.isHistoryClearingConfirmationPresented);
}

TEST_F(DriverStepsEndToEndTest, EscapeAndBackdropsCloseOneLayerAtATime) {
    const VisibleApplicationState report = run(
        {
            // Escape twice: the confirmation, then the page beneath it.
            Interaction::ActivateControl{"Open settings"},
            Interaction::ActivateControl{"Clear records only"},
            Interaction::PressEscape{},
            Interaction::PressEscape{},
            // The same layers by their backdrops.
            Interaction::ActivateControl{"Open settings"},
            Interaction::ActivateControl{"Clear all data"},
            Interaction::ClickBackdrop{"settings-confirmation-backdrop"},
            Interaction::ClickBackdrop{"settings-backdrop"},
            Interaction::ActivateControl{"Date, Tuesday, Mar 10, 2026, today"},
            Interaction::ClickBackdrop{"date-inspector-backdrop"},
            // Any other element: a pointer click, nothing checked.
            Interaction::ClickBackdrop{"primary-top-bar"},
            Interaction::PressEscape{},
        },
        withMotion(true));
    EXPECT_FALSE(report.isHistoryClearingConfirmationPresented);
    EXPECT_FALSE(report.selectedCalendarDate);
    EXPECT_FALSE(report.applicationRegionFrames.contains("settings-dialog"));
    EXPECT_EQ(report.presentedMainContent, "Calendar");
}

TEST_F(DriverStepsEndToEndTest, TransitionsFollowTheMotionSettingAndTheWindowComesBack) {
    const CalendarDate today = gregorianDay(2026, 3, 10);
    // Verdicts that fail whatever the sampling saw: a slide that was not there, and one that was.
    EXPECT_THAT(
        failure({Interaction::VerifyDateInspectorTransition{today, true}}, withMotion(true)),
        HasSubstr(carried(AcceptanceAccessibilityError::dateInspectorTransitionNotObserved().debugDescription())));
    EXPECT_THAT(
        failure({Interaction::VerifyDateInspectorTransition{today, false}}, withMotion(false)),
        HasSubstr(carried(AcceptanceAccessibilityError::unexpectedDateInspectorTransition().debugDescription())));

    // Verdicts that pass need two samples or more within 0.45 s of wall-clock time; each run tells on standard error
    // how many it took. A verdict reached with enough samples is judged, whatever it says. A run too starved to take
    // two (a busy machine) says nothing either way and is run again while the test's time lasts; a case that no run
    // could sample fails.
    struct Case {
        bool reduceMotion;
        bool inspectorMoves;
    };
    const std::vector<AcceptanceAccessibilityError> transitionVerdicts = {
        AcceptanceAccessibilityError::dateInspectorTransitionNotObserved(),
        AcceptanceAccessibilityError::unexpectedDateInspectorTransition(),
        AcceptanceAccessibilityError::statisticsTransitionNotObserved(),
        AcceptanceAccessibilityError::unexpectedStatisticsTransition(),
    };
    // The last run starts within one launch's time, so that it ends within the test's own.
    const auto lastStart = std::chrono::steady_clock::now() + std::chrono::duration<double>(launchTimeout);
    for (const Case& item : {Case{true, false}, Case{false, true}}) {
        // The statistics page only fades, with motion or without.
        const Script script{
            Interaction::RestoreMainWindowFromDock{},
            Interaction::VerifyDateInspectorTransition{today, item.inspectorMoves},
            Interaction::PressEscape{},
            Interaction::VerifyStatisticsTransition{false},
        };
        for (int starvedRuns = 0;; ++starvedRuns) {
            try {
                const VisibleApplicationState report = run(script, withMotion(item.reduceMotion));
                EXPECT_EQ(report.presentedMainContent, "Statistics") << item.reduceMotion;
                EXPECT_TRUE(report.applicationRegionFrames.contains("root")) << item.reduceMotion;
                break;
            } catch (const ApplicationAcceptanceError& error) {
                // Only a transition verdict can come of starved sampling; any other failure is judged as it is.
                const std::string text = error.what();
                const bool isTransitionVerdict =
                    std::any_of(transitionVerdicts.begin(), transitionVerdicts.end(),
                                [&](const AcceptanceAccessibilityError& verdict) {
                                    return text.find(verdict.debugDescription()) != std::string::npos;
                                });
                const std::optional<int> samples = lastSampleCount(text);
                const bool starved = isTransitionVerdict && samples && *samples < 2;
                if (starved && std::chrono::steady_clock::now() < lastStart) {
                    continue;
                }
                ADD_FAILURE() << "motion reduced " << item.reduceMotion << ": "
                              << (starved ? "no run took two samples in " + std::to_string(starvedRuns + 1) +
                                                " runs; the last: "
                                          : std::string())
                              << text;
                break;
            }
        }
    }
}

// The month image's steps need its preview open, which the sharing row of control activation does.
class SavingEndToEndTest : public DriverStepsEndToEndTest {
protected:
    ApplicationConfiguration onDay(const CalendarDate& today, Instant instant,
                                   ApplicationCalendarIdentifier calendar = ApplicationCalendarIdentifier::gregorian) {
        now = instant;
        ApplicationConfiguration result = configuration(today, calendar);
        result.currentInstant = now;
        return result;
    }
};

TEST_F(SavingEndToEndTest, TheSeptemberImageIsSavedAsAPNGInTheOutputFolder) {
    const ApplicationConfiguration configuration = onDay(gregorianDay(2026, 9, 14), noonOf(2026, 9, 14));
    const auto report = run(
        {
            Interaction::ActivateControl{"Share month image"},
            Interaction::SaveSharePNG{"september.png"},
            // Under the report's own name: the report, written last, takes the place.
            Interaction::ActivateControl{"Share month image"},
            Interaction::SaveSharePNG{std::string(scriptReportName)},
        },
        configuration);
    EXPECT_FALSE(report.shareImagePreview);
    QImageReader reader(QString::fromStdString((output() / "september.png").string()));
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().width(), 2800);
}

TEST_F(SavingEndToEndTest, CancelledAndFailedSavesLeaveTheFolderAsItWasAndThePreviewOpen) {
    const ApplicationConfiguration configuration = onDay(gregorianDay(2026, 9, 14), noonOf(2026, 9, 14));
    std::filesystem::create_directories(output());
    std::ofstream(output() / "kept.txt") << "kept";
    const auto report = run(
        {
            Interaction::ActivateControl{"Share month image"},
            Interaction::CancelSharePNG{},
            Interaction::FailSharePNG{},
            Interaction::CancelSharePNG{},
            // Neither Escape nor a click on its backdrop closes the preview.
            Interaction::PressEscape{},
            Interaction::ClickBackdrop{"share-preview-backdrop"},
        },
        configuration);
    EXPECT_TRUE(report.shareImagePreview);
    EXPECT_THAT(outputFiles(), UnorderedElementsAre("kept.txt", std::string(scriptReportName)));
    EXPECT_EQ(readText(output() / "kept.txt"), "kept");
}

TEST_F(SavingEndToEndTest, APersianMonthSuggestsItsFirstDaysGregorianMonth) {
    // Mehr 1405 begins on 23 September 2026 and has its middle in October.
    const ApplicationConfiguration configuration = onDay(CalendarDate{std::nullopt, 1405, 7, 10, false},
                                                         noonOf(2026, 10, 2), ApplicationCalendarIdentifier::persian);
    const auto report =
        run({Interaction::ActivateControl{"Share month image"}, Interaction::CancelSharePNG{}}, configuration);
    EXPECT_TRUE(report.shareImagePreview);
}

} // namespace
