#include "Support/RuntimeTestSupport.h"

#include <random>

namespace {

// The runtime keeps its month and day index up to date change by change, and a second running copy of the program
// may change the same store: after any of it, what the window reads must be what a runtime freshly opened on the
// store reads, and nothing of this copy holds the store.
class ApplicationRuntimeSharedStoreTests : public RuntimeTest {
protected:
    // Four activities tracked from January, one of them deleted with history, and a few records.
    ApplicationConfiguration seeded() {
        const auto config = withMilestones(configuration(gregorianDay(2026, 3, 20)));
        seed(config, [&](LocalPersistence& store) {
            for (int number = 1; number <= 4; ++number) {
                addActivity(store, number, gregorianDay(2026, 1, 1 + number));
            }
            for (int day = 1; day <= 8; ++day) {
                record(store, 1 + day % 4, gregorianDay(2026, 2, day * 3),
                       day % 2 == 0 ? CompletionLevel::partial : CompletionLevel::complete);
            }
            store.deleteActivityPreset(testID(4), 3, gregorianDay(2026, 2, 27), std::nullopt);
        });
        return config;
    }

    // What the window and the statistics read, against the same read by a runtime opened afresh on the store.
    void expectSameAsFresh(ApplicationRuntime& runtime, const ApplicationConfiguration& config) {
        const auto fresh = makeRuntime(config);
        fresh->selectCalendarMonth(runtime.selectedMonth());
        EXPECT_EQ(runtime.calendarMonth(), fresh->calendarMonth());
        if (const auto date = runtime.selectedCalendarDate()) {
            fresh->setSelectedCalendarDate(*date);
        }
        EXPECT_EQ(runtime.dateInspector(), fresh->dateInspector());
        EXPECT_EQ(runtime.recordingDayTotal(), fresh->recordingDayTotal());
        EXPECT_EQ(runtime.milestoneRecognition(now), fresh->milestoneRecognition(now));
        EXPECT_EQ(runtime.activityRecords(), fresh->activityRecords());
        EXPECT_EQ(runtime.historySnapshots(), fresh->historySnapshots());
        EXPECT_EQ(runtime.monthlyStatisticsRows(), fresh->monthlyStatisticsRows());
        EXPECT_EQ(runtime.lifetimeStatisticsRows(), fresh->lifetimeStatisticsRows());
    }
};

// A fixed-seed stream of a person's clicks: days opened in two months, levels set and cleared, now and then an
// activity deleted, a banner closed, and time passing; after each one the runtime reads as a fresh one.
TEST_F(ApplicationRuntimeSharedStoreTests, AStreamOfClicksReadsAsAFreshRuntimeAfterEveryStep) {
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    std::mt19937 random(20261214);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const YearMonth february{std::nullopt, 2026, 2, false};
    const YearMonth march{std::nullopt, 2026, 3, false};

    for (int step = 0; step < 120; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        now = now.addingSeconds(1800);
        const auto& presets = runtime->activityPresets();
        const int action = pick(20);
        if (action < 3 || !runtime->selectedCalendarDate()) {
            runtime->closeDateInspector();
            const bool inFebruary = pick(2) == 0;
            runtime->selectCalendarMonth(inFebruary ? february : march);
            runtime->activateCalendarDate(gregorianDay(2026, inFebruary ? 2 : 3, 1 + pick(inFebruary ? 28 : 20)));
        } else if (action < 16 && !presets.empty()) {
            const Uuid id = presets[static_cast<std::size_t>(pick(static_cast<int>(presets.size())))].id;
            // A day before the tracking start is refused, as the inspector's disabled row would be.
            const auto attempt = [&](auto&& change) {
                try {
                    change();
                } catch (const ActivityRecordingError&) {
                }
            };
            if (action < 12) {
                attempt([&] {
                    runtime->setCompletionLevel(pick(2) == 0 ? CompletionLevel::partial : CompletionLevel::complete,
                                                id);
                });
            } else {
                attempt([&] { runtime->clearActivityRecord(id); });
            }
        } else if (action == 16 && presets.size() > 1) {
            runtime->closeDateInspector();
            runtime->requestActivityPresetDeletion(presets.back().id);
            runtime->confirmActivityPresetDeletion();
        } else if (action == 17) {
            runtime->closeMilestoneBanner();
        } else {
            runtime->refreshMilestoneRecognition();
        }
        expectSameAsFresh(*runtime, config);
        // Neither the click nor what the window read since holds the store: a read left open would hold up every save
        // of the other copy.
        EXPECT_TRUE(takenAtOnceElsewhere(config.storeURL));
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GE(runtime->recordingDayTotal(), 10);
}

// Two running copies on one store: the milestone of a click is decided on what the store holds when it commits, with
// the other copy's recognition in it.
TEST_F(ApplicationRuntimeSharedStoreTests, AMilestoneIsDecidedOnTheStoreAsTheOtherCopyLeftIt) {
    const auto config = withMilestones(configuration(gregorianDay(2026, 3, 20)));
    seed(config, [&](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        for (int day = 1; day <= 9; ++day) {
            record(store, 1, gregorianDay(2026, 3, day));
        }
    });
    const auto first = makeRuntime(config);
    const auto second = makeRuntime(config);
    EXPECT_EQ(first->recordingDayTotal(), 9);

    const Instant recognizedAt = now;
    second->setSelectedCalendarDate(gregorianDay(2026, 3, 10));
    second->setCompletionLevel(CompletionLevel::complete, testID(1));
    const PersistedMilestoneRecognition tenth{10, recognizedAt, false};
    EXPECT_EQ(storedMilestone(config), tenth);

    // The first copy still counts 9 days; recording the 11th there must neither see a tenth day of its own nor drop
    // the other's recognition.
    now = now.addingSeconds(60);
    first->setSelectedCalendarDate(gregorianDay(2026, 3, 11));
    first->setCompletionLevel(CompletionLevel::complete, testID(1));
    EXPECT_EQ(storedMilestone(config), tenth);
    EXPECT_EQ(first->recordingDayTotal(), 11);
    EXPECT_EQ(first->milestoneRecognition(now)->threshold, 10);
    expectSameAsFresh(*first, config);

    // A clear of a day the other copy already cleared stays a success and leaves the day out.
    second->clearActivityRecord(testID(1));
    first->setSelectedCalendarDate(gregorianDay(2026, 3, 10));
    first->clearActivityRecord(testID(1));
    EXPECT_EQ(first->recordingDayTotal(), 10);
    expectSameAsFresh(*first, config);
}

// A store file deleted or replaced while the window is open: every later change is refused, the person is told why,
// and the window goes on showing what was saved; nothing reaches the file now at the path.
TEST_F(ApplicationRuntimeSharedStoreTests, AStoreThatGoesAwayTakesNoChangeAndThePersonIsTold) {
    const std::vector<std::pair<std::string, std::function<void(const std::filesystem::path&)>>> faults = {
        {"deleted",
         [](const std::filesystem::path& store) {
             for (const char* suffix : {"", "-wal", "-shm"}) {
                 std::filesystem::remove(store.string() + suffix);
             }
         }},
        {"replaced",
         [](const std::filesystem::path& store) {
             const auto other = store.parent_path() / "Other.store";
             std::filesystem::copy_file(store, other);
             std::filesystem::rename(other, store);
         }},
    };
    for (const auto& [name, fault] : faults) {
        SCOPED_TRACE(name);
        const auto config = seeded();
        const auto runtime = makeRuntime(config);
        runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 20));
        runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
        const auto shown = runtime->activityRecords();

        fault(config.storeURL);
        const std::string atPath = storeDump(config.storeURL);
        EXPECT_EQ(failure<ModelStoreError>([&] { runtime->setCompletionLevel(CompletionLevel::partial, testID(2)); }),
                  ModelStoreError::Case::storeMoved);
        EXPECT_EQ(failure<ModelStoreError>([&] { runtime->renameActivityPreset(testID(3), "Renamed"); }),
                  ModelStoreError::Case::storeMoved);
        EXPECT_EQ(runtime->activityRecords(), shown);
        ASSERT_TRUE(runtime->storeFailureFeedback().has_value());
        EXPECT_NE(runtime->storeFailureFeedback()->find("moved, replaced or deleted"), std::string::npos);
        EXPECT_EQ(storeDump(config.storeURL), atPath);

        runtime->dismissStoreFailure();
        EXPECT_FALSE(runtime->storeFailureFeedback().has_value());
        std::filesystem::remove_all(config.storeURL.parent_path());
    }
}

// The store file moved to another folder while the window is open (a file manager moves the file alone): a change is
// refused, and the person is told where the file is now and where it was, since a start as before would begin a new,
// empty store in its old place. Moved back, the next change is saved.
TEST_F(ApplicationRuntimeSharedStoreTests, AStoreMovedElsewhereIsNamedAndTakesChangesOnceItIsBack) {
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    const int days = runtime->recordingDayTotal();
    runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 20));
    const std::filesystem::path opened = std::filesystem::canonical(config.storeURL);
    const std::filesystem::path elsewhere = opened.parent_path().parent_path() / "Elsewhere" / opened.filename();
    std::filesystem::create_directories(elsewhere.parent_path());
    std::filesystem::rename(opened, elsewhere);

    EXPECT_EQ(failure<ModelStoreError>([&] { runtime->setCompletionLevel(CompletionLevel::complete, testID(1)); }),
              ModelStoreError::Case::storeMoved);
    ASSERT_TRUE(runtime->storeFailureFeedback().has_value());
    const std::string feedback = *runtime->storeFailureFeedback();
    EXPECT_NE(feedback.find("moved to " + elsewhere.string() + " while"), std::string::npos) << feedback;
    EXPECT_NE(feedback.find("move it back to " + opened.string() + "."), std::string::npos) << feedback;
    EXPECT_EQ(runtime->recordingDayTotal(), days);

    std::filesystem::rename(elsewhere, opened);
    runtime->dismissStoreFailure();
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    EXPECT_FALSE(runtime->storeFailureFeedback().has_value());
    EXPECT_EQ(makeRuntime(config)->recordingDayTotal(), days + 1);
    expectSameAsFresh(*runtime, config);
}

} // namespace
