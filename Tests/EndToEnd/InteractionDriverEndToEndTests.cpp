#include "EndToEnd/EndToEndTest.h"

#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;

using Interaction = ApplicationAcceptanceInteraction;
using Script = std::vector<Interaction>;

// Scripts of the interaction driver run by the built program through the launcher, each read back from its report,
// or from the failure the launcher reports.
class InteractionDriverEndToEndTest : public EndToEndTest {
protected:
    VisibleApplicationState run(const Script& script, const ApplicationConfiguration& configuration) const {
        return ApplicationAcceptanceHarness::launchCompleteApplication(configuration, program(), "driver.json", {},
                                                                       script, launchTimeout);
    }
    VisibleApplicationState run(const Script& script) const { return run(script, childConfiguration()); }

    // The failure text of a script that must fail.
    std::string failure(const Script& script) const {
        const ApplicationAcceptanceError error = launchFailure(program(), "failed.json", {}, script);
        EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed);
        return readText(output() / "failed.json.error");
    }

    static Interaction day(std::int64_t year, std::int64_t month, std::int64_t dayOfMonth) {
        return Interaction::ActivateCalendarDate{gregorianDay(year, month, dayOfMonth)};
    }

    static std::optional<CompletionLevel> levelOf(const VisibleApplicationState& report, const std::string& name,
                                                  const CalendarDate& date) {
        for (const VisibleActivityPreset& preset : report.activityPresets) {
            if (preset.name != name) {
                continue;
            }
            for (const VisibleActivityRecord& record : report.activityRecords) {
                if (record.activitySeriesID == preset.id && record.date == date) {
                    return record.completionLevel;
                }
            }
        }
        return std::nullopt;
    }
};

TEST_F(InteractionDriverEndToEndTest, ActivitiesAreCreatedAndADayIsRecordedCompletePartialAndCleared) {
    const VisibleApplicationState report = run({
        Interaction::ActivateControl{"Activities"},
        Interaction::CreateActivityPreset{"Reading", "#9B8ED0"},
        Interaction::CreateActivityPreset{"Walking", "e4b96b"},
        Interaction::CreateActivityPreset{"Swimming", "#B5CF71"},
        Interaction::ActivateControl{"Calendar"},
        day(2026, 3, 10),
        Interaction::SetCompletionLevel{"Reading", CompletionLevel::complete},
        Interaction::SetCompletionLevel{"Walking", CompletionLevel::complete},
        Interaction::SetCompletionLevel{"Walking", CompletionLevel::partial},
        Interaction::SetCompletionLevel{"Swimming", CompletionLevel::complete},
        Interaction::ClearActivityRecord{"Swimming"},
        // Before the activities' tracking start the day's buttons are disabled and a press records nothing.
        Interaction::ActivateControl{"Close daily records"},
        day(2026, 3, 9),
        Interaction::VerifyDisabledControls{{"Complete, Reading", "Partial, Walking"}},
    });

    ASSERT_THAT(report.activityPresets, SizeIs(3));
    EXPECT_EQ(report.activityPresets[1].colorHex, "#E4B96B");
    const CalendarDate today = gregorianDay(2026, 3, 10);
    EXPECT_EQ(levelOf(report, "Reading", today), CompletionLevel::complete);
    EXPECT_EQ(levelOf(report, "Walking", today), CompletionLevel::partial);
    EXPECT_EQ(levelOf(report, "Swimming", today), std::nullopt);
    EXPECT_THAT(report.activityRecords, SizeIs(2));
    EXPECT_EQ(report.selectedCalendarDate, gregorianDay(2026, 3, 9));
    EXPECT_EQ(report.recordingDayTotal, 1);
}

} // namespace
