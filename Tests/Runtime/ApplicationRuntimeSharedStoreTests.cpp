#include "Core/StoredActivityRecord.h"
#include "Platform/Text.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/FileBytes.h"
#include "Support/ForeignStoreFiles.h"
#include "Support/RuntimeTestSupport.h"
#include "Support/SqliteFile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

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

// Where the store file goes while the window is open, and what the alert then says. The paths stand as "{opened}",
// the path it was opened by, and "{elsewhere}", another folder's on the same disk.
struct Gone {
    const char* name;
    // Takes the file away from `opened`; `backup` is a copy of it from before the window's last change, another file.
    std::function<void(const fs::path& opened, const fs::path& elsewhere, const fs::path& backup)> fault;
    std::vector<std::string> says;
    // What a start as usual opens at `opened`, as the alert says: a new, empty store, or the other file there (the
    // backup).
    bool plainStartIsEmpty;
    // The step the alert gives for going on, done: moving the file back while the window is open, after which the next
    // change is saved; or, where it says to quit first, putting the file back, after which a start opens it with every
    // change the window showed. None where the file is gone for good.
    std::function<void(const fs::path& opened, const fs::path& elsewhere)> step;
    bool stepWhileOpen = false;
};

std::string filled(std::string text, const fs::path& opened, const fs::path& elsewhere) {
    for (const auto& [mark, path] : {std::pair{"{opened}", opened}, std::pair{"{elsewhere}", elsewhere}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, std::string_view(mark).size(), path.string());
        }
    }
    return text;
}

// How another program that has the store open keeps a change from it: busy, for longer than a change waits (a write
// begun), or in write-ahead-log mode, which the store cannot put it back from while it has it open (switched, and read
// since: a connection takes its part in the -wal at its first read in that mode).
struct Holding {
    const char* name;
    const char* sql;
    ModelStoreError::Case refusal;
    // What the alert says of it, after the program's name.
    std::string why;
    // Whether the change waits the store's busy wait out first.
    bool waits;
};

void PrintTo(const Holding& holding, std::ostream* stream) {
    *stream << holding.name;
}

class AnotherProgramHoldingTheStoreTests : public ApplicationRuntimeSharedStoreTests,
                                           public testing::WithParamInterface<Holding> {};

// The change is refused (after the store's busy wait, no longer, where the program keeps it busy) and leaves the store
// as it was, and the alert names that program, says why, that nothing changed and that the same change works once the
// program lets go of the file; it does, and the window then reads as a fresh one.
TEST_P(AnotherProgramHoldingTheStoreTests, AChangeIsRefusedNamingItAndWorksOnceItLetsGo) {
    const Holding& holding = GetParam();
    const auto config = seeded();
    const auto runtime = makeRuntime(config);
    runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 20));
    const auto shown = runtime->activityRecords();
    const std::string before = storeDump(config.storeURL);

    StoreHeldElsewhere holder(config.storeURL, holding.sql);
    ASSERT_TRUE(holder.isHeld());
    std::optional<ModelStoreError::Case> refusal;
    const auto change = [&] {
        refusal = failure<ModelStoreError>([&] { runtime->setCompletionLevel(CompletionLevel::complete, testID(1)); });
    };
    if (holding.waits) {
        EXPECT_TRUE(waitsOutTheStoresBusyWait(change));
    } else {
        change();
    }
    EXPECT_EQ(refusal, holding.refusal);
    EXPECT_EQ(runtime->activityRecords(), shown);
    ASSERT_TRUE(runtime->storeFailureFeedback().has_value());
    const std::string read = *runtime->storeFailureFeedback();
    for (const std::string& said :
         {"This change was not saved: another program (process " + std::to_string(holder.process()) +
              ", \"StoreTakeProgra\") " + holding.why,
          std::string("Nothing was changed."),
          std::string("Once that program has let go of the file, try the change again: it will be saved then.")}) {
        EXPECT_NE(read.find(said), std::string::npos) << said << "\nin: " << read;
    }
    EXPECT_EQ(read.find("SQLite"), std::string::npos) << read;
    EXPECT_EQ(runtime->storeFailureTitle(), "Unable to save");
    // Drawn, the program's name is set apart in its own direction, as a Hebrew or Arabic name needs.
    const std::string drawn = runtime->storeFailureDrawnFeedback().value_or("");
    EXPECT_NE(drawn.find(", \"" + Text::isolated("StoreTakeProgra") + "\")"), std::string::npos) << drawn;

    holder.letGo();
    EXPECT_EQ(storeDump(config.storeURL), before);
    runtime->dismissStoreFailure();
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    EXPECT_FALSE(runtime->storeFailureFeedback().has_value());
    EXPECT_NE(runtime->activityRecords(), shown);
    expectSameAsFresh(*runtime, config);
}

INSTANTIATE_TEST_SUITE_P(
    Holdings, AnotherProgramHoldingTheStoreTests,
    testing::Values(Holding{"KeptBusy", "BEGIN IMMEDIATE", ModelStoreError::Case::lockedElsewhere,
                            "has Quillory's data file open and kept it busy for longer than Quillory waits.", true},
                    Holding{"KeptInWriteAheadLogMode", "PRAGMA journal_mode = WAL; SELECT count(*) FROM sqlite_schema",
                            ModelStoreError::Case::keptInWriteAheadLog,
                            "has Quillory's data file open in write-ahead-log (WAL) mode, which keeps changes in a "
                            "separate file beside it. Quillory keeps every change in the data file itself",
                            false}),
    [](const testing::TestParamInfo<Holding>& parameter) { return std::string(parameter.param.name); });

// What a tool that syncs or restores folders puts beside the open store: another copy's -journal, which SQLite would
// lay over the file at the next change, the same naming another file at its end, which SQLite would delete then, or the
// -wal of an earlier state of the store, which SQLite would read as its newest pages.
enum class Beside { anotherCopysJournal, aJournalNamingAnotherFile, anEarlierStatesLog };

std::string nameOf(Beside beside) {
    switch (beside) {
    case Beside::anotherCopysJournal:
        return "AnotherCopysJournal";
    case Beside::aJournalNamingAnotherFile:
        return "AJournalNamingAnotherFile";
    case Beside::anEarlierStatesLog:
        break;
    }
    return "AnEarlierStatesLog";
}

void PrintTo(Beside beside, std::ostream* stream) {
    *stream << nameOf(beside);
}

// The change is refused, nothing the window shows is lost, both files stay as they are, and the alert names the file
// (set apart when drawn) and says what it is; and, for the log, to move it away, for a journal without the store's
// marks, where nothing tells whose it is, both ways on: open the file once in any SQLite program with the journal
// beside it, or move the journal away if it came with a copy. The journal moved away, the same change works.
class FileBesideTheStoreTests : public ApplicationRuntimeSharedStoreTests,
                                public testing::WithParamInterface<Beside> {};

TEST_P(FileBesideTheStoreTests, OneThatAppearsWhileTheStoreIsOpenIsNotLaidOverIt) {
    const bool log = GetParam() == Beside::anEarlierStatesLog;
    const auto config = seeded();
    const fs::path opened = fs::canonical(config.storeURL);
    const fs::path aside = opened.parent_path().parent_path() / (log ? "Earlier" : "Copy");
    const fs::path beside = opened.string() + (log ? "-wal" : "-journal");
    const std::string records = "\"" + std::string(StoredActivityRecord::modelClass().name()) + "\"";
    std::string bytes;
    if (log) {
        bytes = earlierStatesLog(opened, aside, "DELETE FROM " + records);
    } else {
        const fs::path copy = aside / opened.filename();
        fs::create_directories(aside);
        fs::copy_file(opened, copy);
        endInTheMiddleOfASave(copy, "DELETE FROM " + records);
        bytes = readFileBytes(copy.string() + "-journal");
        if (GetParam() == Beside::aJournalNamingAnotherFile) {
            bytes = namingASuperJournal(bytes, (aside / "notes.txt").string());
        }
    }
    const auto runtime = makeRuntime(config);
    runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 20));
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    const auto shown = runtime->activityRecords();

    writeFileBytes(beside, bytes);
    const std::string file = readFileBytes(opened);
    EXPECT_EQ(failure<ModelStoreError>([&] { runtime->setCompletionLevel(CompletionLevel::partial, testID(2)); }),
              ModelStoreError::Case::foreignJournal);
    EXPECT_EQ(runtime->activityRecords(), shown);
    EXPECT_TRUE(readFileBytes(opened) == file);
    EXPECT_TRUE(readFileBytes(beside) == bytes);
    ASSERT_TRUE(runtime->storeFailureFeedback().has_value());
    const std::string read = *runtime->storeFailureFeedback();
    const auto eitherWay = [](const std::string& journal) {
        return "If another program (the sqlite3 tool, a script, a database browser) was changing the data file when "
               "it stopped, open the data file once in that program, or in any SQLite tool, with " +
               journal +
               " beside it: that undoes the program's unfinished change. If the journal came with a copy or a backup "
               "of the file, or from another file, move it out of that folder. Then try the change again.";
    };
    for (const std::string& said :
         {"This change was not saved: a file named " + beside.string() + " lies beside Quillory's data file",
          std::string(log ? "an SQLite write-ahead log, though the data file keeps every change in itself"
                      : GetParam() == Beside::aJournalNamingAnotherFile
                          ? "it ends with the name of another file, which undoing that save with it would delete"
                          : "It carries no mark of Quillory's, and nothing tells whether it belongs to the data file "
                            "as it is now"),
          std::string("Quillory left both files as they are, and nothing was changed."),
          log ? "Move " + beside.string() + " out of that folder, then try the change again."
              : eitherWay(beside.string())}) {
        EXPECT_NE(read.find(said), std::string::npos) << said << "\nin: " << read;
    }
    const std::string drawn = runtime->storeFailureDrawnFeedback().value_or("");
    EXPECT_NE(drawn.find(log ? "Move " + Text::isolated(beside.string()) + " out"
                             : eitherWay(Text::isolated(beside.string()))),
              std::string::npos)
        << drawn;

    fs::remove(beside);
    runtime->dismissStoreFailure();
    runtime->setCompletionLevel(CompletionLevel::partial, testID(2));
    EXPECT_FALSE(runtime->storeFailureFeedback().has_value());
    expectSameAsFresh(*runtime, config);
}

INSTANTIATE_TEST_SUITE_P(Files, FileBesideTheStoreTests,
                         testing::Values(Beside::anotherCopysJournal, Beside::aJournalNamingAnotherFile,
                                         Beside::anEarlierStatesLog),
                         [](const testing::TestParamInfo<Beside>& parameter) { return nameOf(parameter.param); });

// A store file moved, deleted or replaced while the window is open: every change is refused and leaves the file now at
// the path alone, the window goes on showing what was saved, and the alert says where the file is, what a start as
// usual would open (which a start then does) and how to go on (which works). Drawn, it sets each path apart; read, it
// is the same text with the paths as they are.
TEST_F(ApplicationRuntimeSharedStoreTests, AStoreThatGoesAwayTakesNoChangeAndTheAlertSaysWhatWorks) {
    const auto moveBack = [](const fs::path& opened, const fs::path& elsewhere) { fs::rename(elsewhere, opened); };
    const std::vector<Gone> cases = {
        {"moved within its disk",
         [](const fs::path& opened, const fs::path& elsewhere, const fs::path&) { fs::rename(opened, elsewhere); },
         {"Quillory's data file was moved to {elsewhere} while Quillory was open, so this change was not saved. Move "
          "the file back to {opened}, then try the change again.",
          "it will make a new, empty data file at {opened}",
          "to use the file where it is now, start Quillory with a launch configuration file whose storeURL names it."},
         true,
         moveBack,
         true},
        {"moved within its disk, with another file put in its place",
         [](const fs::path& opened, const fs::path& elsewhere, const fs::path& backup) {
             fs::rename(opened, elsewhere);
             fs::rename(backup, opened);
         },
         {"Quillory's data file was moved to {elsewhere} while Quillory was open, and another file now lies at "
          "{opened}, so this change was not saved.",
          "If you quit and start Quillory as usual, it will open that other file.",
          "move the other file out of the way and this one back to {opened}, then try the change again"},
         false,
         [](const fs::path& opened, const fs::path& elsewhere) {
             fs::rename(opened, opened.parent_path() / "Other.store");
             fs::rename(elsewhere, opened);
         },
         true},
        // As mv does it between file systems: a copy there, then the file unlinked here.
        {"moved to another disk",
         [](const fs::path& opened, const fs::path& elsewhere, const fs::path&) {
             fs::copy_file(opened, elsewhere);
             fs::remove(opened);
         },
         {"Quillory's data file at {opened} was deleted or moved to another disk while Quillory was open, so this "
          "change was not saved.",
          "If you quit and start Quillory as usual, it will make a new, empty data file at {opened}.",
          "quit Quillory and put the file back at {opened} (from the other disk or a backup) before you "
          "start it again, or start Quillory with a launch configuration file whose storeURL names the file where it "
          "is now."},
         true,
         [](const fs::path& opened, const fs::path& elsewhere) { fs::copy_file(elsewhere, opened); }},
        {"deleted",
         [](const fs::path& opened, const fs::path&, const fs::path&) { fs::remove(opened); },
         {"Quillory's data file at {opened} was deleted or moved to another disk while Quillory was open",
          "it will make a new, empty data file at {opened}."},
         true,
         nullptr},
        // The kernel still names the path it was opened by, marked as deleted, though the file has another name.
        {"deleted at its path, with another name left",
         [](const fs::path& opened, const fs::path& elsewhere, const fs::path&) {
             fs::create_hard_link(opened, elsewhere);
             fs::remove(opened);
         },
         {"Quillory's data file at {opened} was deleted or moved to another disk while Quillory was open",
          "it will make a new, empty data file at {opened}."},
         true,
         nullptr},
        {"replaced by another file",
         [](const fs::path& opened, const fs::path&, const fs::path& backup) { fs::rename(backup, opened); },
         {"Quillory's data file at {opened} was replaced by another file, or taken away and put back as a copy, "
          "while Quillory was open, so this change was not saved.",
          "If you quit and start Quillory as usual, it will open the file that now lies at {opened}: if that is your "
          "data file put back, that is all it takes.",
          "quit Quillory, move that file out of the way and put yours back at {opened}"},
         false,
         nullptr},
    };
    for (const Gone& gone : cases) {
        SCOPED_TRACE(gone.name);
        const auto config = seeded();
        const fs::path opened = fs::canonical(config.storeURL);
        const fs::path elsewhere = opened.parent_path().parent_path() / "Elsewhere" / opened.filename();
        fs::create_directories(elsewhere.parent_path());
        const fs::path backup = opened.parent_path().parent_path() / "Backup.store";
        fs::copy_file(opened, backup);
        auto runtime = makeRuntime(config);
        runtime->setSelectedCalendarDate(gregorianDay(2026, 3, 20));
        runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
        const int days = runtime->recordingDayTotal();
        const auto shown = runtime->activityRecords();

        gone.fault(opened, elsewhere, backup);
        const std::string atPath = fs::exists(opened) ? storeDump(opened) : "";
        EXPECT_EQ(failure<ModelStoreError>([&] { runtime->setCompletionLevel(CompletionLevel::partial, testID(2)); }),
                  ModelStoreError::Case::storeMoved);
        EXPECT_EQ(failure<ModelStoreError>([&] { runtime->renameActivityPreset(testID(3), "Renamed"); }),
                  ModelStoreError::Case::storeMoved);
        EXPECT_EQ(runtime->activityRecords(), shown);
        EXPECT_EQ(runtime->recordingDayTotal(), days);
        EXPECT_EQ(fs::exists(opened) ? storeDump(opened) : "", atPath);
        ASSERT_TRUE(runtime->storeFailureFeedback().has_value());
        const std::string read = *runtime->storeFailureFeedback();
        for (const std::string& said : gone.says) {
            EXPECT_NE(read.find(filled(said, opened, elsewhere)), std::string::npos)
                << filled(said, opened, elsewhere) << "\nin: " << read;
        }
        EXPECT_EQ(read.find(" (deleted)"), std::string::npos) << read;
        std::string drawn = read;
        for (const fs::path& path : {elsewhere, opened}) {
            for (std::size_t at = drawn.find(path.string()); at != std::string::npos;
                 at = drawn.find(path.string(), at + Text::isolated(path.string()).size())) {
                drawn.replace(at, path.string().size(), Text::isolated(path.string()));
            }
        }
        EXPECT_EQ(runtime->storeFailureDrawnFeedback(), drawn);
        runtime->dismissStoreFailure();
        EXPECT_FALSE(runtime->storeFailureFeedback().has_value());

        // A start as usual, beside the window, opens what the alert says; what it made is taken away again.
        {
            const auto plain = makeRuntime(config);
            if (gone.plainStartIsEmpty) {
                EXPECT_TRUE(plain->activityPresets().empty());
                EXPECT_EQ(plain->recordingDayTotal(), 0);
            } else {
                EXPECT_EQ(plain->activityPresets().size(), 3u);
                EXPECT_EQ(plain->recordingDayTotal(), days - 1);
            }
        }
        if (gone.plainStartIsEmpty) {
            fs::remove(opened);
        }

        if (gone.step && gone.stepWhileOpen) {
            gone.step(opened, elsewhere);
            runtime->setCompletionLevel(CompletionLevel::partial, testID(2));
            EXPECT_FALSE(runtime->storeFailureFeedback().has_value());
            EXPECT_EQ(makeRuntime(config)->recordingDayTotal(), days);
            EXPECT_EQ(makeRuntime(config)->activityRecords(), runtime->activityRecords());
        } else if (gone.step) {
            runtime.reset();
            gone.step(opened, elsewhere);
            const auto next = makeRuntime(config);
            EXPECT_EQ(next->recordingDayTotal(), days);
            EXPECT_EQ(next->activityRecords(), shown);
        }
        runtime.reset();
        for (const fs::path& made : {opened.parent_path(), elsewhere.parent_path(), backup}) {
            fs::remove_all(made);
        }
    }
}

} // namespace
