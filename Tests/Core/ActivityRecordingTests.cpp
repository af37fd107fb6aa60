#include "Core/ActivityRecording.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Change = ActivityRecording::Change;

const CalendarDate recordingToday = gregorianDay(2026, 3, 10);

// The feedback of the refusal, "no refusal" when the change went through, or the other error's text.
std::string refusal(const std::function<void()>& action) {
    try {
        action();
    } catch (const ActivityPresetManagementError& error) {
        return std::string(error.feedback());
    } catch (const ActivityRecordingError& error) {
        return error.what();
    }
    return "no refusal";
}

std::vector<std::string> names(const ActivityRecordingSnapshot& snapshot) {
    std::vector<std::string> result;
    for (const auto& preset : snapshot.activityPresets) {
        result.push_back(preset.name);
    }
    return result;
}

// An in-memory store whose commits are counted, and the recording store over it.
class ActivityRecordingTests : public testing::Test {
protected:
    ActivityRecordingTests()
        : m_persistence(std::nullopt, testCalendar(), std::nullopt, false, std::nullopt,
                        [this](ModelContext& context) {
                            ++commits;
                            context.save();
                        }),
          recording(m_persistence, testCalendar()) {
        QObject::connect(&recording, &ActivityRecording::snapshotChanged,
                         [this](const ActivityRecordingSnapshot& snapshot) {
                             ++published;
                             EXPECT_EQ(snapshot, recording.snapshot());
                         });
    }

    std::string apply(const Change& change, const CalendarDate& on = recordingToday,
                      const std::optional<PersistedMilestoneRecognition>& milestone = std::nullopt) {
        return refusal([&] { recording.apply(change, on, milestone); });
    }
    void create(int number, const std::string& name, const CalendarDate& on = recordingToday) {
        char color[8];
        std::snprintf(color, sizeof color, "#0000%02d", number);
        ASSERT_EQ(apply(Change::create(testID(number), name, color), on), "no refusal");
    }
    LocalPersistence& persistence() { return m_persistence; }

    int commits = 0;
    int published = 0;

private:
    LocalPersistence m_persistence;

protected:
    ActivityRecording recording;
};

TEST_F(ActivityRecordingTests, NamesAreTrimmedAndUniqueAmongCurrentActivities) {
    EXPECT_EQ(apply(Change::create(testID(1), "  Run \n", "#000001")), "no refusal");
    EXPECT_EQ(names(recording.snapshot()), std::vector<std::string>{"Run"});
    EXPECT_EQ(apply(Change::create(testID(2), "", "#000002")), "Enter an activity name");
    EXPECT_EQ(apply(Change::create(testID(2), " \t ", "#000002")), "Enter an activity name");
    EXPECT_EQ(apply(Change::create(testID(2), "run", "#000002")), "This activity name is already in use");
    // Canonically equal after case folding.
    EXPECT_EQ(apply(Change::create(testID(2), "Cafe\u0301", "#000002")), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(3), "CAF\u00C9", "#000003")), "This activity name is already in use");

    // The activity itself is left out of the comparison; a deleted activity's name is free again.
    EXPECT_EQ(apply(Change::rename(testID(1), "RUN")), "no refusal");
    EXPECT_EQ(names(recording.snapshot()), (std::vector<std::string>{"RUN", "Cafe\u0301"}));
    EXPECT_EQ(apply(Change::rename(testID(1), "café")), "This activity name is already in use");
    EXPECT_EQ(apply(Change::remove(testID(1))), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(3), "Run", "#000003")), "no refusal");
    EXPECT_EQ(apply(Change::rename(testID(9), "Other")), "Activity not found");
}

// Names clash under canonical equivalence after case folding, never under compatibility equivalence.
TEST_F(ActivityRecordingTests, NamesClashCanonicallyNotByCompatibility) {
    create(1, "Run");
    create(2, "fish");
    EXPECT_EQ(apply(Change::create(testID(3), "\uFF32\uFF55\uFF4E", "#000003")), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(4), "\uFB01sh", "#000004")), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(5), "Cafe\u0301", "#000005")), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(6), "caf\u00E9", "#000006")), "This activity name is already in use");
    EXPECT_EQ(names(recording.snapshot()),
              (std::vector<std::string>{"Run", "fish", "\uFF32\uFF55\uFF4E", "\uFB01sh", "Cafe\u0301"}));

    // The values compare the same way.
    VisibleActivityPreset preset = recording.snapshot().activityPresets[0];
    VisibleActivityPreset fullwidth = preset;
    fullwidth.name = "\uFF32\uFF55\uFF4E";
    EXPECT_NE(preset, fullwidth);
    VisibleActivityPreset composed = recording.snapshot().activityPresets[4];
    composed.name = "Caf\u00E9";
    EXPECT_EQ(composed, recording.snapshot().activityPresets[4]);
}

TEST_F(ActivityRecordingTests, ColoursAreNormalisedAsciiHexAndUniqueAmongCurrentActivities) {
    EXPECT_EQ(apply(Change::create(testID(1), "A", "abcdef")), "no refusal");
    EXPECT_EQ(recording.snapshot().activityPresets[0].colorHex, "#ABCDEF");
    for (const char* invalid :
         {"#abc", "##ABCDEF", " #ABCDEF", "#ABCDEF ", "#ABCDEG", "",
          // Full-width digits and letters would be stored beside their ASCII twins.
          "#\uFF21BCDEF", "#\uFF21\uFF22\uFF23\uFF24\uFF25\uFF26", "\uFF10\uFF10\uFF10\uFF10\uFF10\uFF11"}) {
        SCOPED_TRACE(invalid);
        EXPECT_EQ(apply(Change::create(testID(2), "B", invalid)), "Choose a valid color");
        EXPECT_EQ(apply(Change::recolor(testID(1), invalid)), "Choose a valid color");
    }
    EXPECT_EQ(apply(Change::create(testID(2), "B", "#abcdef")), "This color is already in use");
    EXPECT_EQ(apply(Change::recolor(testID(1), "#ABCDEF")), "no refusal");
    EXPECT_EQ(apply(Change::create(testID(2), "B", "#9B8ED0")), "no refusal");
    EXPECT_EQ(apply(Change::recolor(testID(1), "9b8ed0")), "This color is already in use");
    EXPECT_EQ(apply(Change::remove(testID(2))), "no refusal");
    EXPECT_EQ(apply(Change::recolor(testID(1), "9b8ed0")), "no refusal");
    EXPECT_EQ(recording.snapshot().activityPresets[0].colorHex, "#9B8ED0");
    EXPECT_EQ(ActivityPresetPalette::proposedColorHex(recording.snapshot().activityPresets), "#E4B96B");
}

TEST_F(ActivityRecordingTests, ChecksComeInOrderAndRefusalsWriteNothing) {
    create(1, "A");
    const int commitsBefore = commits;
    const int publishedBefore = published;
    const auto snapshot = recording.snapshot();
    EXPECT_EQ(apply(Change::update(testID(1), "", "#nothex")), "Enter an activity name");
    EXPECT_EQ(apply(Change::update(testID(1), "B", "#nothex")), "Choose a valid color");
    EXPECT_EQ(apply(Change::update(testID(9), "", "#nothex")), "Activity not found");
    EXPECT_EQ(apply(Change::recolor(testID(9), "#nothex")), "Activity not found");
    EXPECT_EQ(apply(Change::remove(testID(9))), "Activity not found");
    EXPECT_EQ(apply(Change::move(testID(9), 7)), "Activity not found");
    EXPECT_EQ(apply(Change::move(testID(1), 1)), "Unable to move the activity to this position");
    EXPECT_EQ(apply(Change::move(testID(1), -1)), "Unable to move the activity to this position");
    EXPECT_EQ(commits, commitsBefore);
    EXPECT_EQ(published, publishedBefore);
    EXPECT_EQ(recording.snapshot(), snapshot);

    EXPECT_EQ(apply(Change::update(testID(1), " B ", "#00ff00")), "no refusal");
    EXPECT_EQ(recording.snapshot().activityPresets[0].name, "B");
    EXPECT_EQ(recording.snapshot().activityPresets[0].colorHex, "#00FF00");
}

TEST_F(ActivityRecordingTests, NewActivitiesGoLastAndStartTrackingOnTheGivenDay) {
    create(1, "A", gregorianDay(2026, 1, 1));
    create(2, "B", gregorianDay(2026, 1, 2));
    create(3, "C", gregorianDay(2026, 1, 3));
    create(4, "D");
    const auto& created = recording.snapshot().activityPresets.back();
    EXPECT_EQ(created.order, 3);
    EXPECT_EQ(created.historicalOrder, 3);
    EXPECT_EQ(created.trackingStart, recordingToday);
}

TEST_F(ActivityRecordingTests, MovesPlaceTheActivityAtTheIndexOfTheResultingList) {
    create(1, "A");
    create(2, "B");
    create(3, "C");
    const int commitsBefore = commits;
    const int publishedBefore = published;
    EXPECT_EQ(apply(Change::move(testID(2), 1)), "no refusal");
    EXPECT_EQ(commits, commitsBefore);
    EXPECT_EQ(published, publishedBefore);

    EXPECT_EQ(apply(Change::move(testID(1), 2)), "no refusal");
    EXPECT_EQ(names(recording.snapshot()), (std::vector<std::string>{"B", "C", "A"}));
    EXPECT_EQ(apply(Change::move(testID(1), 0)), "no refusal");
    EXPECT_EQ(names(recording.snapshot()), (std::vector<std::string>{"A", "B", "C"}));

    // A moved activity that is deleted keeps the position it had then; the others close the gap.
    EXPECT_EQ(apply(Change::move(testID(3), 0)), "no refusal");
    EXPECT_EQ(apply(Change::remove(testID(1))), "no refusal");
    const auto& snapshot = recording.snapshot();
    EXPECT_EQ(names(snapshot), (std::vector<std::string>{"C", "B"}));
    EXPECT_EQ(snapshot.activityPresets[1].order, 1);
    ASSERT_EQ(snapshot.endedActivitySeries.size(), 1u);
    EXPECT_EQ(snapshot.endedActivitySeries[0].order, 1);
    // Moves renumbered C, A, B as 0, 1, 2.
    EXPECT_EQ(snapshot.endedActivitySeries[0].historicalOrder, 1);
    // Later moves place the current activities above every ended series.
    EXPECT_EQ(apply(Change::move(testID(2), 0)), "no refusal");
    EXPECT_EQ(names(recording.snapshot()), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(recording.snapshot().activityPresets[0].historicalOrder, 2);
    EXPECT_EQ(recording.snapshot().activityPresets[1].historicalOrder, 3);
}

TEST_F(ActivityRecordingTests, RecordsLieBetweenTheTrackingStartAndToday) {
    create(1, "A", gregorianDay(2026, 3, 1));
    const auto record = [&](const CalendarDate& date, std::optional<CompletionLevel> level) {
        return apply(Change::record(testID(1), date, level), recordingToday,
                     PersistedMilestoneRecognition{1, Instant{9}, false});
    };
    EXPECT_EQ(record(gregorianDay(2026, 3, 1), CompletionLevel::complete), "no refusal");
    EXPECT_EQ(record(recordingToday, CompletionLevel::partial), "no refusal");
    EXPECT_EQ(record(gregorianDay(2026, 2, 28), CompletionLevel::complete), "ActivityRecordingError.dateNotRecordable");
    EXPECT_EQ(record(gregorianDay(2026, 3, 11), CompletionLevel::complete), "ActivityRecordingError.dateNotRecordable");
    EXPECT_EQ(record(gregorianDay(2026, 3, 11), std::nullopt), "ActivityRecordingError.dateNotRecordable");
    // A day the calendar cannot place is not recordable either.
    EXPECT_EQ(record(gregorianDay(2026, 2, 30), CompletionLevel::complete), "ActivityRecordingError.dateNotRecordable");
    EXPECT_EQ(recording.snapshot().activityRecords,
              (std::vector{VisibleActivityRecord{testID(1), recordingToday, CompletionLevel::partial},
                           VisibleActivityRecord{testID(1), gregorianDay(2026, 3, 1), CompletionLevel::complete}}));
    EXPECT_EQ(persistence().milestoneRecognition(), (PersistedMilestoneRecognition{1, Instant{9}, false}));

    // Clearing a day without a record stores the milestone and publishes nothing new.
    const int publishedBefore = published;
    EXPECT_EQ(apply(Change::record(testID(1), gregorianDay(2026, 3, 5), std::nullopt), recordingToday,
                    PersistedMilestoneRecognition{10, Instant{11}, true}),
              "no refusal");
    EXPECT_EQ(published, publishedBefore);
    EXPECT_EQ(persistence().milestoneRecognition(), (PersistedMilestoneRecognition{10, Instant{11}, true}));
    EXPECT_EQ(apply(Change::record(testID(1), recordingToday, std::nullopt)), "no refusal");
    EXPECT_EQ(published, publishedBefore + 1);
    EXPECT_EQ(persistence().milestoneRecognition(), std::nullopt);

    // A deleted activity's history cannot be recorded.
    EXPECT_EQ(apply(Change::remove(testID(1)), recordingToday, PersistedMilestoneRecognition{1, Instant{12}, false}),
              "no refusal");
    EXPECT_EQ(persistence().milestoneRecognition(), (PersistedMilestoneRecognition{1, Instant{12}, false}));
    EXPECT_EQ(record(recordingToday, CompletionLevel::complete), "ActivityRecordingError.activityPresetNotFound");
    EXPECT_EQ(apply(Change::record(testID(7), recordingToday, CompletionLevel::complete)),
              "ActivityRecordingError.activityPresetNotFound");
}

TEST_F(ActivityRecordingTests, DeletingAndClearingHandleTheMilestoneAndTrackingStarts) {
    create(1, "A", gregorianDay(2026, 1, 1));
    create(2, "B", gregorianDay(2026, 2, 1));
    recording.apply(Change::record(testID(1), gregorianDay(2026, 3, 1), CompletionLevel::complete), recordingToday,
                    PersistedMilestoneRecognition{1, Instant{1}, false});
    EXPECT_EQ(apply(Change::remove(testID(2))), "no refusal");
    EXPECT_EQ(persistence().milestoneRecognition(), std::nullopt);
    const auto& ended = recording.snapshot().endedActivitySeries;
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].trackingStart, gregorianDay(2026, 2, 1));
    EXPECT_EQ(ended[0].trackingEnd, recordingToday);

    persistence().replaceMilestoneRecognition(PersistedMilestoneRecognition{1, Instant{1}, false});
    EXPECT_EQ(apply(Change::clear(HistoryClearingScope::history), gregorianDay(2026, 3, 12)), "no refusal");
    const auto& snapshot = recording.snapshot();
    ASSERT_EQ(snapshot.activityPresets.size(), 1u);
    EXPECT_EQ(snapshot.activityPresets[0].trackingStart, gregorianDay(2026, 3, 12));
    EXPECT_TRUE(snapshot.activityRecords.empty());
    EXPECT_TRUE(snapshot.endedActivitySeries.empty());
    EXPECT_EQ(persistence().milestoneRecognition(), std::nullopt);

    EXPECT_EQ(apply(Change::clear(HistoryClearingScope::all)), "no refusal");
    EXPECT_EQ(recording.snapshot(), ActivityRecordingSnapshot{});
}

// Two stores on one file, as two running copies of the program have: each change runs on what the file holds when it
// commits, or fails with the refusal that state calls for; every change reported done is in the file.
class SharedStoreTests : public StoreTest {
protected:
    struct Side {
        std::unique_ptr<LocalPersistence> persistence;
        std::unique_ptr<ActivityRecording> recording;
    };
    Side open() const {
        Side side{openStore(), nullptr};
        side.recording = std::make_unique<ActivityRecording>(*side.persistence, testCalendar());
        return side;
    }
    // What a store opened afresh reads.
    ActivityRecordingSnapshot stored() const { return openStore()->recordingSnapshot(); }
};

TEST_F(SharedStoreTests, EachChangeRunsAgainOnTheStateTheOtherLeft) {
    Side first = open();
    first.recording->apply(Change::create(testID(1), "Run", "#9B8ED0"), gregorianDay(2026, 3, 1));
    first.recording->apply(Change::create(testID(2), "Walk", "#0000AA"), gregorianDay(2026, 3, 1));
    first.recording->apply(Change::record(testID(1), recordingToday, CompletionLevel::complete), recordingToday);
    Side second = open();

    // A level set on a day the other cleared is written again, not lost on a row that is gone.
    second.recording->apply(Change::record(testID(1), recordingToday, std::nullopt), recordingToday);
    first.recording->apply(Change::record(testID(1), recordingToday, CompletionLevel::partial), recordingToday);
    EXPECT_EQ(stored().activityRecords,
              (std::vector{VisibleActivityRecord{testID(1), recordingToday, CompletionLevel::partial}}));
    EXPECT_EQ(first.recording->snapshot(), stored());

    // The milestone is decided again on the fresh state.
    second.recording->apply(Change::record(testID(2), recordingToday, CompletionLevel::complete), recordingToday);
    std::vector<std::size_t> recordCounts;
    const auto milestone = first.recording->apply(
        Change::record(testID(1), gregorianDay(2026, 3, 9), CompletionLevel::complete), recordingToday,
        [&](bool) -> std::optional<PersistedMilestoneRecognition> {
            recordCounts.push_back(first.recording->snapshot().activityRecords.size());
            return PersistedMilestoneRecognition{static_cast<std::int64_t>(recordCounts.back()), Instant{1}, false};
        });
    EXPECT_EQ(recordCounts, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(milestone, (PersistedMilestoneRecognition{2, Instant{1}, false}));
    EXPECT_EQ(openStore()->milestoneRecognition(), milestone);

    // A rename of an activity the other deleted is refused as for any missing activity; the deletion stays.
    second.recording->apply(Change::remove(testID(2)), recordingToday);
    EXPECT_EQ(refusal([&] { first.recording->apply(Change::rename(testID(2), "Stroll"), recordingToday); }),
              "Activity not found");
    EXPECT_EQ(first.recording->snapshot(), stored());
    ASSERT_EQ(stored().endedActivitySeries.size(), 1u);

    // A deletion after the other's rename freezes the new name.
    second.recording->apply(Change::rename(testID(1), "Jog"), recordingToday);
    first.recording->apply(Change::remove(testID(1)), recordingToday);
    const auto afterwards = stored();
    EXPECT_TRUE(afterwards.activityPresets.empty());
    ASSERT_EQ(afterwards.endedActivitySeries.size(), 2u);
    EXPECT_EQ(afterwards.endedActivitySeries[0].activityName, "Jog");
    EXPECT_EQ(first.recording->snapshot(), afterwards);

    // A name is checked against the other's activities too.
    second.recording->apply(Change::create(testID(3), "Swim", "#00AA00"), recordingToday);
    EXPECT_EQ(refusal([&] { first.recording->apply(Change::create(testID(4), "swim", "#00AA01"), recordingToday); }),
              "This activity name is already in use");
    EXPECT_EQ(stored().activityPresets.size(), 1u);
}

// Another writer that commits just before each commit of this one, whenever it can, does not starve a change: the
// change runs again holding the write lock, which keeps the other out, and is decided on what the other left. The
// lock is released however the change ends.
TEST_F(SharedStoreTests, AChangeGoesThroughWhileTheOtherKeepsCommitting) {
    Side rival = open();
    rival.recording->apply(Change::create(testID(1), "Run", "#9B8ED0"), recordingToday);
    std::function<void()> rivalChange;
    std::optional<ModelSaveFault> faultUnderLock;
    int lockedOut = 0;
    auto persistence =
        openStore(ApplicationCalendarIdentifier::gregorian, std::nullopt, std::nullopt, [&](ModelContext& context) {
            if (writeLockIsFree(storePath())) {
                rivalChange();
            } else {
                ++lockedOut;
                if (faultUnderLock) {
                    context.failNextSaveForTesting(*faultUnderLock);
                }
            }
            context.save();
        });
    ActivityRecording recording(*persistence, testCalendar());

    int renames = 0;
    rivalChange = [&] {
        rival.recording->apply(Change::rename(testID(1), "Run " + std::to_string(++renames)), recordingToday);
    };
    std::vector<bool> decisions;
    const auto milestone =
        recording.apply(Change::record(testID(1), recordingToday, CompletionLevel::complete), recordingToday,
                        [&](bool afterConflict) -> std::optional<PersistedMilestoneRecognition> {
                            decisions.push_back(afterConflict);
                            return PersistedMilestoneRecognition{1, Instant{1}, false};
                        });
    EXPECT_EQ(decisions, (std::vector{false, true}));
    EXPECT_EQ(lockedOut, 1);
    EXPECT_EQ(milestone, (PersistedMilestoneRecognition{1, Instant{1}, false}));
    EXPECT_EQ(stored().activityRecords,
              (std::vector{VisibleActivityRecord{testID(1), recordingToday, CompletionLevel::complete}}));
    EXPECT_EQ(stored().activityPresets[0].name, "Run " + std::to_string(renames));
    EXPECT_EQ(recording.snapshot(), stored());
    EXPECT_TRUE(writeLockIsFree(storePath()));

    // Refused on what the other left, with nothing written.
    rivalChange = [&] { rival.recording->apply(Change::remove(testID(1)), recordingToday); };
    EXPECT_EQ(
        refusal([&] { recording.apply(Change::record(testID(1), recordingToday, std::nullopt), recordingToday); }),
        ActivityRecordingError::activityPresetNotFound().what());
    EXPECT_EQ(recording.snapshot(), stored());
    EXPECT_EQ(stored().historySnapshots.size(), 1u);
    EXPECT_TRUE(writeLockIsFree(storePath()));

    // A decision that fails.
    rivalChange = [&] { rival.recording->apply(Change::create(testID(2), "Walk", "#0000AA"), recordingToday); };
    EXPECT_THROW(recording.apply(Change::create(testID(3), "Swim", "#00AA00"), recordingToday,
                                 [](bool afterConflict) -> std::optional<PersistedMilestoneRecognition> {
                                     if (afterConflict) {
                                         throw std::runtime_error("no decision");
                                     }
                                     return std::nullopt;
                                 }),
                 std::runtime_error);
    EXPECT_EQ(names(stored()), std::vector<std::string>{"Walk"});
    EXPECT_TRUE(writeLockIsFree(storePath()));

    // A save that fails under the lock, with the transaction still open or already ended by SQLite, leaves neither
    // the lock nor the change behind; the snapshot shows what the file holds and the next change goes through.
    int number = 10;
    const auto color = [](int value) {
        char text[8];
        std::snprintf(text, sizeof text, "#00%02X00", value);
        return std::string(text);
    };
    for (const auto fault : {ModelSaveFault::failingWrite, ModelSaveFault::failingCommit,
                             ModelSaveFault::failingCommitAfterAutomaticRollback}) {
        SCOPED_TRACE(static_cast<int>(fault));
        number += 3;
        const std::string rivalName = "Rival " + std::to_string(number);
        rivalChange = [&] {
            rival.recording->apply(Change::create(testID(number), rivalName, color(number)), recordingToday);
        };
        faultUnderLock = fault;
        EXPECT_THROW(recording.apply(Change::create(testID(number + 1), "Lost", color(number + 1)), recordingToday),
                     ModelStoreError);
        faultUnderLock.reset();
        EXPECT_TRUE(writeLockIsFree(storePath()));
        EXPECT_EQ(recording.snapshot(), stored());
        const auto storedNames = names(stored());
        EXPECT_EQ(std::count(storedNames.begin(), storedNames.end(), "Lost"), 0);
        EXPECT_EQ(std::count(storedNames.begin(), storedNames.end(), rivalName), 1);

        rivalChange = [] {};
        recording.apply(Change::create(testID(number + 2), "Kept " + std::to_string(number), color(number + 2)),
                        recordingToday);
        EXPECT_EQ(recording.snapshot(), stored());
        EXPECT_TRUE(writeLockIsFree(storePath()));
    }
}

// The store itself reports another connection's commit as a clear error after reading itself afresh, and writes
// nothing of the change.
TEST_F(SharedStoreTests, TheStoreReportsTheConflictWithTheFreshSnapshot) {
    auto first = openStore();
    first->createActivityPreset(testID(1), "Run", "#9B8ED0", 0, recordingToday);
    auto second = openStore();
    second->renameActivityPreset(testID(1), "Jog");
    try {
        first->setCompletionLevel(CompletionLevel::complete, testID(1), recordingToday, std::nullopt);
        ADD_FAILURE() << "the change went through";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::changedElsewhere);
    }
    EXPECT_EQ(first->recordingSnapshot(), stored());
    EXPECT_EQ(first->recordingSnapshot().activityPresets[0].name, "Jog");
    EXPECT_TRUE(stored().activityRecords.empty());
    first->setCompletionLevel(CompletionLevel::complete, testID(1), recordingToday, std::nullopt);
    EXPECT_EQ(stored().activityRecords.size(), 1u);
}

// Another connection that commits at the moment between the conflict's fresh read and the taking of the write lock: the
// rows are read once more under the lock, so the change is decided on, and the snapshot shows, what the file holds.
TEST_F(SharedStoreTests, RowsAreReadAgainWhenAnotherCommitComesBeforeTheWriteLock) {
    Side rival = open();
    rival.recording->apply(Change::create(testID(1), "Run", "#9B8ED0"), recordingToday);
    int renames = 0;
    const auto rivalRename = [&] {
        rival.recording->apply(Change::rename(testID(1), "Run " + std::to_string(++renames)), recordingToday);
    };
    auto persistence =
        openStore(ApplicationCalendarIdentifier::gregorian, std::nullopt, std::nullopt, [&](ModelContext& context) {
            // The first attempt meets a commit of the other's just before its own.
            if (renames == 0) {
                rivalRename();
            }
            context.save();
        });
    ActivityRecording recording(*persistence, testCalendar());
    recording.snapshot();
    // The conflict's fresh read is announced before the change runs again: the other commits right then.
    QObject::connect(&recording, &ActivityRecording::snapshotChanged, [&] {
        if (renames == 1) {
            rivalRename();
        }
    });

    std::vector<std::string> decidedOn;
    recording.apply(Change::record(testID(1), recordingToday, CompletionLevel::complete), recordingToday,
                    [&](bool) -> std::optional<PersistedMilestoneRecognition> {
                        decidedOn.push_back(names(recording.snapshot()).at(0));
                        return std::nullopt;
                    });
    EXPECT_EQ(renames, 2);
    EXPECT_EQ(decidedOn, (std::vector<std::string>{"Run", "Run 2"}));
    EXPECT_EQ(recording.snapshot(), stored());
    EXPECT_EQ(names(stored()), std::vector<std::string>{"Run 2"});
    EXPECT_EQ(stored().activityRecords.size(), 1u);
}

// A commit step that reaches the file and still reports failure: the snapshot shows what the store holds, the error
// reaches the caller, and the failure is announced.
TEST_F(SharedStoreTests, AfterACommitThatReportsFailureTheSnapshotShowsWhatTheStoreHolds) {
    bool failAfterCommit = false;
    auto persistence =
        openStore(ApplicationCalendarIdentifier::gregorian, std::nullopt, std::nullopt, [&](ModelContext& context) {
            context.save();
            if (failAfterCommit) {
                throw ModelStoreError(ModelStoreError::Case::storeFailure, "the sync after the commit failed");
            }
        });
    ActivityRecording recording(*persistence, testCalendar());
    recording.apply(Change::create(testID(1), "Run", "#9B8ED0"), recordingToday);
    std::vector<std::string> announced;
    QObject::connect(&recording, &ActivityRecording::storeChangeFailed,
                     [&](const ModelStoreError& error) { announced.push_back(error.message()); });

    failAfterCommit = true;
    for (const Change& change : {Change::record(testID(1), recordingToday, CompletionLevel::complete),
                                 Change::rename(testID(1), "Jog"), Change::create(testID(2), "Walk", "#0000AA")}) {
        EXPECT_THROW(recording.apply(change, recordingToday), ModelStoreError);
        EXPECT_EQ(recording.snapshot(), stored());
    }
    EXPECT_EQ(stored().activityRecords.size(), 1u);
    EXPECT_EQ(names(stored()), (std::vector<std::string>{"Jog", "Walk"}));
    EXPECT_EQ(announced.size(), 3u);
}

// The disk reports an error once a change is in the file (its folder's sync, a commit's last step): the change is made,
// the snapshot shows it, and it is announced as made with the disk's error, never as failed. The next change runs once,
// on the rows read again, and is not taken for one that came after another copy's commit.
TEST_F(SharedStoreTests, AChangeTheDiskReportsAnErrorAfterIsMadeAndAnnouncedSo) {
    FailingSqliteFileSystem fileSystem;
    Side side = open();
    side.recording->apply(Change::create(testID(1), "Run", "#9B8ED0"), recordingToday);
    std::vector<int> madeWithDiskError;
    std::vector<std::string> failed;
    QObject::connect(side.recording.get(), &ActivityRecording::storeChangeMadeWithDiskError,
                     [&](const ModelStoreError& error) { madeWithDiskError.push_back(error.sqliteCode()); });
    QObject::connect(side.recording.get(), &ActivityRecording::storeChangeFailed,
                     [&](const ModelStoreError& error) { failed.push_back(error.message()); });
    std::vector<bool> decidedAfterConflict;
    const auto decide = [&](bool afterConflict) -> std::optional<PersistedMilestoneRecognition> {
        decidedAfterConflict.push_back(afterConflict);
        return std::nullopt;
    };

    fileSystem.failAt(FailingSqliteFileSystem::Call::folderSync, 1);
    side.recording->apply(Change::record(testID(1), recordingToday, CompletionLevel::complete), recordingToday, decide);
    EXPECT_TRUE(fileSystem.hasFailed());
    EXPECT_EQ(madeWithDiskError, std::vector<int>{SQLITE_IOERR_DIR_FSYNC});
    EXPECT_EQ(side.recording->snapshot(), stored());
    EXPECT_EQ(stored().activityRecords.size(), 1u);

    side.recording->apply(Change::record(testID(1), recordingToday, CompletionLevel::partial), recordingToday, decide);
    EXPECT_EQ(decidedAfterConflict, (std::vector<bool>{false, false}));
    EXPECT_EQ(madeWithDiskError.size(), 1u);
    EXPECT_EQ(failed, std::vector<std::string>{});
    EXPECT_EQ(side.recording->snapshot(), stored());
}

} // namespace
