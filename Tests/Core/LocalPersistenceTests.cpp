#include "Core/ActivityRecording.h"
#include "Core/ApplicationMetadata.h"
#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Core/StoredEndedActivitySeries.h"
#include "Platform/Json.h"
#include "RecordingStoreConcurrentWorkload.h"
#include "RecordingStoreCrashWorkload.h"
#include "Support/KilledWriter.h"
#include "Support/StoreTestSupport.h"
#include "Support/TelemetrySamples.h"

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <sys/resource.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using testing::HasSubstr;

const CalendarDate persistenceToday = gregorianDay(2026, 3, 10);

std::optional<std::string> metadataValue(LocalPersistence& store, std::string_view key) {
    const auto row = ApplicationMetadata::row(store.modelContainer().mainContext(), key);
    return row ? std::optional(row->value()) : std::nullopt;
}

void writeMetadata(LocalPersistence& store, std::string_view key, std::string value) {
    ModelContext& context = store.modelContainer().mainContext();
    ApplicationMetadata::write(context, key, std::move(value));
    context.save();
}

std::vector<std::int64_t> historicalOrders(const ActivityRecordingSnapshot& snapshot) {
    std::vector<std::int64_t> orders;
    for (const auto& preset : snapshot.activityPresets) {
        orders.push_back(preset.historicalOrder);
    }
    return orders;
}

std::vector<Uuid> presetIDs(const ActivityRecordingSnapshot& snapshot) {
    std::vector<Uuid> ids;
    for (const auto& preset : snapshot.activityPresets) {
        ids.push_back(preset.id);
    }
    return ids;
}

template <typename Records> std::vector<CalendarDate> recordDates(const Records& records) {
    std::vector<CalendarDate> dates;
    for (const auto& record : records) {
        dates.push_back(record.date);
    }
    return dates;
}

template <typename Error, typename Action> std::optional<typename Error::Case> failureCase(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

class LocalPersistenceTests : public StoreTest {
protected:
    // The snapshot a store opened afresh on the same file builds from scratch.
    ActivityRecordingSnapshot rebuiltSnapshot() const { return openStore()->recordingSnapshot(); }
};

TEST_F(LocalPersistenceTests, CreatesTheStoreFoldersAndReopensTheSameStore) {
    const fs::path nested = folder() / "a" / "b" / "c" / "Morrowleaf.store";
    std::string identifier;
    {
        LocalPersistence store(nested, testCalendar(), std::nullopt, false, std::nullopt);
        EXPECT_TRUE(fs::is_regular_file(nested));
        EXPECT_EQ(store.modelContainer().configuration().name(), "MorrowleafLocal");
        EXPECT_EQ(store.recordingSnapshot(), ActivityRecordingSnapshot{});
        EXPECT_EQ(metadataValue(store, "calendarIdentifier"), "gregorian");
        identifier = store.installationIdentifier();
        ASSERT_TRUE(Uuid::fromString(identifier));
        EXPECT_EQ(identifier, Uuid::fromString(identifier)->uuidString());
        EXPECT_EQ(store.installationIdentifier(), identifier);
        store.createActivityPreset(testID(1), "Run", "#9B8ED0", 0, persistenceToday);
    }
    LocalPersistence reopened(nested, testCalendar(), std::nullopt, false, std::nullopt);
    EXPECT_EQ(reopened.installationIdentifier(), identifier);
    EXPECT_EQ(reopened.recordingSnapshot().activityPresets.size(), 1u);
    reopened.clearAllData();
    EXPECT_EQ(reopened.installationIdentifier(), identifier);

    // Without a location the store lives in memory only.
    LocalPersistence memory(std::nullopt, testCalendar(), std::nullopt, false, std::nullopt);
    EXPECT_EQ(memory.modelContainer().configuration().name(), "MorrowleafScreenshot");
    EXPECT_TRUE(memory.modelContainer().configuration().isStoredInMemoryOnly());
    memory.createActivityPreset(testID(1), "Run", "#9B8ED0", 0, persistenceToday);
    EXPECT_NE(memory.installationIdentifier(), identifier);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder()), fs::directory_iterator()), 1);
}

TEST_F(LocalPersistenceTests, OpeningFailuresPassThroughUnchanged) {
    std::ofstream(folder() / "occupied") << "a file where a folder should be";
    const fs::path blocked = folder() / "occupied" / "Morrowleaf" / "Morrowleaf.store";
    try {
        LocalPersistence store(blocked, testCalendar(), std::nullopt, false, std::nullopt);
        ADD_FAILURE() << "the store opened";
    } catch (const FileSystemError& error) {
        EXPECT_EQ(error.path(), blocked.parent_path());
        EXPECT_THAT(error.what(), HasSubstr(blocked.parent_path().string()));
    }

    fs::create_directories(storePath().parent_path());
    std::ofstream(storePath()) << std::string(4096, 'x');
    EXPECT_EQ(failureCase<ModelStoreError>([&] { openStore(); }), ModelStoreError::Case::notADatabase);
}

// The file at the store's location is ours only when it says so, or when it is one of ours from before the mark.
TEST_F(LocalPersistenceTests, RefusesAnotherProgramsDatabaseUntouchedAndStampsAnOlderStoreOfItsOwn) {
    fs::create_directories(storePath().parent_path());
    runSql(storePath(), "CREATE TABLE note (body TEXT); INSERT INTO note VALUES ('buy milk')");
    const auto bytes = [&] {
        std::ifstream stream(storePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    };
    const std::string original = bytes();
    try {
        openStore();
        ADD_FAILURE() << "the store opened";
    } catch (const ModelStoreError& error) {
        EXPECT_EQ(error.errorCase(), ModelStoreError::Case::foreignDatabase);
        EXPECT_THAT(error.what(), HasSubstr(storePath().string()));
    }
    EXPECT_EQ(bytes(), original);
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        EXPECT_FALSE(fs::exists(storePath().string() + suffix)) << suffix;
    }

    fs::remove(storePath());
    {
        ModelContainer older(ModelSchema({1, 0, 0}, LocalPersistence::schema().classes()),
                             ModelConfiguration::onDisk("Older", storePath()));
        older.mainContext().insert(
            std::make_shared<StoredActivityPreset>(testID(1), "Run", "#9B8ED0", 0, persistenceToday));
        older.mainContext().save();
    }
    ASSERT_EQ(filePragma(storePath(), "application_id"), 0);
    EXPECT_EQ(openStore()->recordingSnapshot().activityPresets.size(), 1u);
    EXPECT_EQ(filePragma(storePath(), "application_id"), LocalPersistence::applicationIdentifier);
    EXPECT_EQ(filePragma(storePath(), "user_version"), 1'000'000);
}

// A killed process's writes survive in the page cache, so only the connection's own settings show that a commit
// reaches the disk before it returns: in the file itself, with the journal's removal synced (EXTRA) too.
TEST_F(LocalPersistenceTests, ItsConnectionKeepsARollbackJournalAndSyncsItsRemovalWithEveryCommit) {
    auto store = openStore();
    EXPECT_EQ(store->modelContainer().journalModeForTesting(), "delete");
    EXPECT_EQ(store->modelContainer().synchronousLevelForTesting(), 3);
}

TEST_F(LocalPersistenceTests, MilestoneRowIsWrittenReadAndDroppedWhenItDoesNotDecode) {
    auto store = openStore();
    EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
    const PersistedMilestoneRecognition recognition{10, Instant{800000000.125}, true};
    store->replaceMilestoneRecognition(recognition);
    EXPECT_EQ(store->milestoneRecognition(), recognition);
    EXPECT_EQ(openStore()->milestoneRecognition(), recognition);
    EXPECT_EQ(Json::parse(*metadataValue(*store, "milestoneRecognition.v1")),
              (nlohmann::json{{"threshold", 10}, {"recognizedAt", 800000000.125}, {"isBannerHandled", true}}));

    writeMetadata(*store, "milestoneRecognition.v1", R"({"threshold":30,"recognizedAt":1.5})");
    EXPECT_EQ(store->milestoneRecognition(), (PersistedMilestoneRecognition{30, Instant{1.5}, false}));

    for (const char* text : {"not JSON", R"({"threshold":30})", "[]", ""}) {
        SCOPED_TRACE(text);
        writeMetadata(*store, "milestoneRecognition.v1", text);
        EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
        EXPECT_EQ(metadataValue(*store, "milestoneRecognition.v1"), std::nullopt);
    }

    // When removing the undecodable row fails, the read still yields none and the row stays.
    writeMetadata(*store, "milestoneRecognition.v1", "not JSON");
    store->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingCommit);
    EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
    EXPECT_EQ(metadataValue(*store, "milestoneRecognition.v1"), "not JSON");
    EXPECT_FALSE(store->modelContainer().mainContext().hasChanges());

    store->replaceMilestoneRecognition(std::nullopt);
    EXPECT_EQ(metadataValue(*store, "milestoneRecognition.v1"), std::nullopt);
    const std::string before = storeDump(storePath());
    store->replaceMilestoneRecognition(std::nullopt);
    EXPECT_EQ(storeDump(storePath()), before);

    // A failed save rolls the write back.
    store->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    EXPECT_THROW(store->replaceMilestoneRecognition(recognition), ModelStoreError);
    EXPECT_EQ(storeDump(storePath()), before);
    EXPECT_FALSE(store->modelContainer().mainContext().hasChanges());
}

TEST_F(LocalPersistenceTests, TelemetryRowsChangeTogetherOrNotAtAll) {
    auto store = openStore();
    store->replaceProductTelemetryParticipation(ProductTelemetryParticipation::participating, "TELEMETRY-ID",
                                                completeDisclosure());
    EXPECT_EQ(metadataValue(*store, "productTelemetry.participation.v1"), "participating");
    EXPECT_EQ(metadataValue(*store, "productTelemetry.identifier.v1"), "TELEMETRY-ID");
    EXPECT_EQ(Json::parse(*metadataValue(*store, "productTelemetry.disclosure.v1")),
              nlohmann::json(completeDisclosure()));

    store->replaceProductTelemetryParticipation(ProductTelemetryParticipation::refused, std::nullopt,
                                                completeDisclosure("Other purpose"));
    EXPECT_EQ(metadataValue(*store, "productTelemetry.participation.v1"), "refused");
    EXPECT_EQ(metadataValue(*store, "productTelemetry.identifier.v1"), std::nullopt);
    EXPECT_EQ(Json::parse(*metadataValue(*store, "productTelemetry.disclosure.v1")),
              nlohmann::json(completeDisclosure("Other purpose")));

    const std::string before = storeDump(storePath());
    ProductTelemetryDisclosure incomplete = completeDisclosure();
    incomplete.recipient = " ";
    struct Call {
        ProductTelemetryParticipation participation;
        std::optional<std::string> identifier;
        ProductTelemetryDisclosure disclosure;
    };
    const Call refused[] = {
        {ProductTelemetryParticipation::unavailable, std::nullopt, completeDisclosure()},
        {ProductTelemetryParticipation::undecided, std::nullopt, completeDisclosure()},
        {ProductTelemetryParticipation::requiresReconsent, std::nullopt, completeDisclosure()},
        {ProductTelemetryParticipation::participating, std::nullopt, completeDisclosure()},
        {ProductTelemetryParticipation::refused, "TELEMETRY-ID", completeDisclosure()},
        {ProductTelemetryParticipation::participating, "TELEMETRY-ID", incomplete},
    };
    for (const auto& call : refused) {
        SCOPED_TRACE(std::string(rawValue(call.participation)));
        EXPECT_EQ(failureCase<ProductTelemetryPersistenceError>([&] {
                      store->replaceProductTelemetryParticipation(call.participation, call.identifier, call.disclosure);
                  }),
                  ProductTelemetryPersistenceError::Case::invalidParticipationChange);
    }
    store->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingCommit);
    EXPECT_THROW(store->replaceProductTelemetryParticipation(ProductTelemetryParticipation::participating, "OTHER",
                                                             completeDisclosure()),
                 ModelStoreError);
    EXPECT_EQ(storeDump(storePath()), before);

    // The daily-first-active marker: one row, rewritten in place.
    EXPECT_EQ(store->productTelemetryDailyFirstActiveMarker(), std::nullopt);
    const ProductTelemetryDailyFirstActiveMarker first{"TELEMETRY-ID", gregorianDay(2026, 3, 9)};
    const ProductTelemetryDailyFirstActiveMarker second{"TELEMETRY-ID", gregorianDay(2026, 3, 10)};
    store->replaceProductTelemetryDailyFirstActiveMarker(first);
    store->replaceProductTelemetryDailyFirstActiveMarker(second);
    EXPECT_EQ(store->productTelemetryDailyFirstActiveMarker(), second);
    // The calendar, participation, disclosure and marker rows.
    EXPECT_EQ(store->modelContainer().mainContext().fetch<ApplicationMetadata>().size(), 4u);
    EXPECT_EQ(Json::parse(*metadataValue(*store, "productTelemetry.dailyFirstActive.v1")),
              (nlohmann::json{{"telemetryIdentifier", "TELEMETRY-ID"},
                              {"date", {{"year", 2026}, {"month", 3}, {"day", 10}, {"isLeapMonth", false}}}}));

    const std::string withMarker = storeDump(storePath());
    EXPECT_EQ(failureCase<ProductTelemetryPersistenceError>([&] {
                  store->replaceProductTelemetryDailyFirstActiveMarker({"\xFF\xFE", gregorianDay(2026, 3, 11)});
              }),
              ProductTelemetryPersistenceError::Case::encodingFailed);
    EXPECT_EQ(storeDump(storePath()), withMarker);

    writeMetadata(*store, "productTelemetry.dailyFirstActive.v1", R"({"telemetryIdentifier":"X"})");
    EXPECT_EQ(store->productTelemetryDailyFirstActiveMarker(), std::nullopt);
    EXPECT_EQ(metadataValue(*store, "productTelemetry.dailyFirstActive.v1"), std::nullopt);
}

TEST_F(LocalPersistenceTests, SortOrdersPlaceNewAndMovedPresetsAboveEndedSeries) {
    auto store = openStore();
    EXPECT_EQ(historicalOrders(store->createActivityPreset(testID(1), "A", "#000001", 0, persistenceToday)),
              (std::vector<std::int64_t>{0}));
    EXPECT_EQ(historicalOrders(store->createActivityPreset(testID(2), "B", "#000002", 0, persistenceToday)),
              (std::vector<std::int64_t>{0, 1}));
    EXPECT_EQ(historicalOrders(store->createActivityPreset(testID(3), "C", "#000003", 7, persistenceToday)),
              (std::vector<std::int64_t>{0, 1, 7}));
    // The ended series keeps 7, so the next preset goes above it.
    auto snapshot = store->deleteActivityPreset(testID(3), 2, persistenceToday, std::nullopt);
    ASSERT_EQ(snapshot.endedActivitySeries.size(), 1u);
    EXPECT_EQ(snapshot.endedActivitySeries[0].historicalOrder, 7);
    EXPECT_EQ(historicalOrders(store->createActivityPreset(testID(4), "D", "#000004", 2, persistenceToday)),
              (std::vector<std::int64_t>{0, 1, 8}));

    // With ended series at 0 to 7 the moved presets start at 8; without any they start at 0.
    store->deleteActivityPreset(testID(1), 0, persistenceToday, std::nullopt);
    snapshot = store->persistActivityPresetOrder({testID(4), testID(2)});
    EXPECT_EQ(presetIDs(snapshot), (std::vector{testID(4), testID(2)}));
    EXPECT_EQ(historicalOrders(snapshot), (std::vector<std::int64_t>{8, 9}));
    EXPECT_EQ(snapshot.activityPresets[1].order, 1);

    auto fresh = std::make_unique<LocalPersistence>(std::nullopt, testCalendar(), std::nullopt, false, std::nullopt);
    for (int number = 1; number <= 3; ++number) {
        fresh->createActivityPreset(testID(number), "P" + std::to_string(number), "#00000" + std::to_string(number),
                                    number - 1, persistenceToday);
    }
    snapshot = fresh->persistActivityPresetOrder({testID(3), testID(1), testID(2)});
    EXPECT_EQ(presetIDs(snapshot), (std::vector{testID(3), testID(1), testID(2)}));
    EXPECT_EQ(historicalOrders(snapshot), (std::vector<std::int64_t>{0, 1, 2}));
}

TEST_F(LocalPersistenceTests, DeletingAPresetKeepsItsRecordsAsHistory) {
    auto store = openStore();
    for (int number = 1; number <= 3; ++number) {
        store->createActivityPreset(testID(number), "P" + std::to_string(number), "#00000" + std::to_string(number),
                                    number - 1, gregorianDay(2026, 3, 1));
    }
    store->setCompletionLevel(CompletionLevel::complete, testID(1), gregorianDay(2026, 3, 2), std::nullopt);
    store->setCompletionLevel(CompletionLevel::partial, testID(2), gregorianDay(2026, 3, 2), std::nullopt);
    store->setCompletionLevel(CompletionLevel::complete, testID(2), gregorianDay(2026, 3, 3), std::nullopt);
    const PersistedMilestoneRecognition milestone{1, Instant{5}, false};

    const auto snapshot = store->deleteActivityPreset(testID(2), 1, persistenceToday, milestone);
    EXPECT_EQ(presetIDs(snapshot), (std::vector{testID(1), testID(3)}));
    EXPECT_EQ(snapshot.activityPresets[1].order, 1);
    EXPECT_EQ(snapshot.activityPresets[1].historicalOrder, 2);
    EXPECT_EQ(snapshot.activityRecords,
              (std::vector{VisibleActivityRecord{testID(1), gregorianDay(2026, 3, 2), CompletionLevel::complete}}));
    const VisibleEndedActivitySeries ended{testID(2),       "P2", "#000002", 1, 1, gregorianDay(2026, 3, 1),
                                           persistenceToday};
    EXPECT_EQ(snapshot.endedActivitySeries, std::vector{ended});
    EXPECT_EQ(snapshot.historySnapshots,
              (std::vector{ended.historySnapshot({testID(2), gregorianDay(2026, 3, 2), CompletionLevel::partial}),
                           ended.historySnapshot({testID(2), gregorianDay(2026, 3, 3), CompletionLevel::complete})}));
    EXPECT_EQ(store->activityRecords().size(), 3u);
    EXPECT_EQ(store->endedActivitySeries(), std::vector{ended});
    EXPECT_EQ(store->milestoneRecognition(), milestone);
    EXPECT_EQ(rebuiltSnapshot(), snapshot);

    EXPECT_EQ(failureCase<ActivityPresetManagementError>(
                  [&] { store->deleteActivityPreset(testID(2), 0, persistenceToday, std::nullopt); }),
              ActivityPresetManagementError::Case::presetNotFound);
    EXPECT_EQ(store->milestoneRecognition(), milestone);
}

TEST_F(LocalPersistenceTests, RecordsAreKeptOnePerActivityAndDayInKeyOrder) {
    auto store = openStore();
    store->createActivityPreset(testID(1), "A", "#000001", 0, gregorianDay(2025, 1, 1));
    for (const auto& date : {gregorianDay(2025, 9, 30), gregorianDay(2025, 10, 9), gregorianDay(2025, 10, 10)}) {
        store->setCompletionLevel(CompletionLevel::partial, testID(1), date, std::nullopt);
    }
    auto snapshot =
        store->setCompletionLevel(CompletionLevel::complete, testID(1), gregorianDay(2025, 10, 9), std::nullopt);
    // Plain text order of the keys: day 10 before day 9, month 10 before month 9.
    EXPECT_EQ(recordDates(snapshot.activityRecords),
              (std::vector{gregorianDay(2025, 10, 10), gregorianDay(2025, 10, 9), gregorianDay(2025, 9, 30)}));
    EXPECT_EQ(snapshot.activityRecords.values()[1].completionLevel, CompletionLevel::complete);
    // A fresh read follows the store's own order, which compares numbers by value.
    EXPECT_EQ(recordDates(store->activityRecords()),
              (std::vector{gregorianDay(2025, 9, 30), gregorianDay(2025, 10, 9), gregorianDay(2025, 10, 10)}));
    const auto rows = store->modelContainer().mainContext().fetch<StoredActivityRecord>();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1]->recordKey(), testID(1).uuidString() + ":none:2025:10:9:ordinary");

    // Clearing a day without a record still writes the milestone.
    const PersistedMilestoneRecognition milestone{10, Instant{7}, false};
    EXPECT_EQ(store->clearActivityRecord(testID(1), gregorianDay(2025, 11, 1), milestone), snapshot);
    EXPECT_EQ(store->milestoneRecognition(), milestone);
    snapshot = store->clearActivityRecord(testID(1), gregorianDay(2025, 10, 9), std::nullopt);
    EXPECT_EQ(recordDates(snapshot.activityRecords),
              (std::vector{gregorianDay(2025, 10, 10), gregorianDay(2025, 9, 30)}));
    EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
    EXPECT_EQ(rebuiltSnapshot(), snapshot);
}

TEST_F(LocalPersistenceTests, AMissingPresetChangesNothing) {
    auto store = openStore();
    store->createActivityPreset(testID(1), "A", "#000001", 0, persistenceToday);
    const auto snapshot = store->recordingSnapshot();
    const std::string before = storeDump(storePath());
    const std::vector<std::function<void()>> changes = {
        [&] { store->renameActivityPreset(testID(9), "B"); },
        [&] { store->recolorActivityPreset(testID(9), "#000009"); },
        [&] { store->updateActivityPreset(testID(9), "B", "#000009"); },
        [&] {
            store->deleteActivityPreset(testID(9), 0, persistenceToday,
                                        PersistedMilestoneRecognition{1, Instant{}, false});
        },
    };
    for (const auto& change : changes) {
        EXPECT_EQ(failureCase<ActivityPresetManagementError>(change),
                  ActivityPresetManagementError::Case::presetNotFound);
        EXPECT_EQ(store->recordingSnapshot(), snapshot);
        EXPECT_EQ(storeDump(storePath()), before);
    }
}

TEST_F(LocalPersistenceTests, ClearingHistoryKeepsPresetsAndClearingAllKeepsOtherMetadata) {
    auto store = openStore();
    store->createActivityPreset(testID(1), "A", "#000001", 0, gregorianDay(2026, 1, 1));
    store->createActivityPreset(testID(2), "B", "#000002", 1, gregorianDay(2026, 2, 1));
    store->setCompletionLevel(CompletionLevel::complete, testID(1), gregorianDay(2026, 1, 5), std::nullopt);
    store->setCompletionLevel(CompletionLevel::complete, testID(2), gregorianDay(2026, 2, 5),
                              PersistedMilestoneRecognition{1, Instant{}, false});
    store->deleteActivityPreset(testID(2), 1, persistenceToday, std::nullopt);
    store->createActivityPreset(testID(3), "C", "#000003", 1, persistenceToday);
    store->replaceProductTelemetryDailyFirstActiveMarker({"ID", persistenceToday});
    const std::string identifier = store->installationIdentifier();

    auto snapshot = store->clearHistory(gregorianDay(2026, 3, 12));
    ASSERT_EQ(snapshot.activityPresets.size(), 2u);
    const VisibleActivityPreset expected[] = {{testID(1), "A", "#000001", 0, 0, gregorianDay(2026, 3, 12)},
                                              {testID(3), "C", "#000003", 1, 2, gregorianDay(2026, 3, 12)}};
    EXPECT_EQ(snapshot.activityPresets, std::vector(std::begin(expected), std::end(expected)));
    EXPECT_TRUE(snapshot.activityRecords.empty());
    EXPECT_TRUE(snapshot.endedActivitySeries.empty());
    EXPECT_TRUE(snapshot.historySnapshots.empty());
    EXPECT_TRUE(store->activityRecords().empty());
    EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
    EXPECT_EQ(rebuiltSnapshot(), snapshot);

    store->setCompletionLevel(CompletionLevel::complete, testID(1), persistenceToday,
                              PersistedMilestoneRecognition{1, {}, false});
    EXPECT_EQ(store->clearAllData(), ActivityRecordingSnapshot{});
    EXPECT_EQ(rebuiltSnapshot(), ActivityRecordingSnapshot{});
    EXPECT_EQ(store->milestoneRecognition(), std::nullopt);
    EXPECT_EQ(store->installationIdentifier(), identifier);
    EXPECT_EQ(metadataValue(*store, "calendarIdentifier"), "gregorian");
    EXPECT_TRUE(store->productTelemetryDailyFirstActiveMarker());
}

TEST_F(LocalPersistenceTests, RowsWithoutAVisibleValueAreLeftOutButKept) {
    editStore([](ModelContext& context) {
        context.insert(std::make_shared<StoredActivityPreset>(testID(1), "A", "#000001", 0, persistenceToday));
        auto broken = std::make_shared<StoredActivityPreset>(testID(2), "B", "#000002", 1, persistenceToday);
        broken->setIdentifier("not a uuid");
        context.insert(broken);
        auto lowerCase = std::make_shared<StoredActivityPreset>(testID(3), "C", "#000003", 2, persistenceToday);
        lowerCase->setIdentifier("00000000-0000-4000-8000-00000000000a");
        context.insert(lowerCase);
        auto badLevel = std::make_shared<StoredActivityRecord>(testID(1), persistenceToday, CompletionLevel::complete);
        badLevel->setCompletionLevelRawValue("Complete");
        context.insert(badLevel);
        context.insert(
            std::make_shared<StoredActivityRecord>(testID(1), gregorianDay(2026, 3, 9), CompletionLevel::partial));
        auto ended = std::make_shared<StoredEndedActivitySeries>(
            VisibleActivityPreset{testID(4), "D", "#000004", 3, 3, persistenceToday}, persistenceToday);
        ended->setTrackingEndValue("none:2026:3");
        context.insert(ended);
        context.insert(std::make_shared<StoredActivityRecord>(testID(4), persistenceToday, CompletionLevel::complete));
    });
    auto store = openStore();
    const auto snapshot = store->recordingSnapshot();
    ASSERT_EQ(snapshot.activityPresets.size(), 2u);
    EXPECT_EQ(snapshot.activityPresets[1].id, *Uuid::fromString("00000000-0000-4000-8000-00000000000A"));
    EXPECT_EQ(snapshot.activityPresets[1].order, 1);
    EXPECT_EQ(snapshot.activityPresets[1].historicalOrder, 2);
    EXPECT_EQ(recordDates(snapshot.activityRecords), std::vector{gregorianDay(2026, 3, 9)});
    EXPECT_TRUE(snapshot.endedActivitySeries.empty());
    EXPECT_TRUE(snapshot.historySnapshots.empty());
    EXPECT_EQ(store->modelContainer().mainContext().fetch<StoredActivityPreset>().size(), 3u);

    // A stored identifier in lower case is not the identifier's text, so the store does not find it to change.
    EXPECT_EQ(failureCase<ActivityPresetManagementError>(
                  [&] { store->renameActivityPreset(snapshot.activityPresets[1].id, "E"); }),
              ActivityPresetManagementError::Case::presetNotFound);
    // Changing the day with the unreadable level writes a readable one.
    const auto changed = store->setCompletionLevel(CompletionLevel::partial, testID(1), persistenceToday, std::nullopt);
    EXPECT_EQ(recordDates(changed.activityRecords), (std::vector{persistenceToday, gregorianDay(2026, 3, 9)}));
    EXPECT_EQ(rebuiltSnapshot(), changed);
}

// The snapshot each change returns is kept up to date change by change; it must always equal the one a store
// opened afresh builds from the rows.
// A colour no other step uses, so that a change is refused only when its activity is missing.
std::string colorOfStep(int kind, int step) {
    char text[8];
    std::snprintf(text, sizeof text, "#%X%05X", kind, step);
    return text;
}

TEST_F(LocalPersistenceTests, EveryChangeGivesTheSnapshotAFullRebuildGives) {
    editStore([](ModelContext& context) {
        auto broken = std::make_shared<StoredActivityPreset>(testID(90), "Broken", "#000090", 1, persistenceToday);
        broken->setIdentifier("broken");
        context.insert(broken);
        // A record of an activity that is neither current nor ended, and one whose key belongs to another day.
        context.insert(std::make_shared<StoredActivityRecord>(testID(91), persistenceToday, CompletionLevel::complete));
        auto stray =
            std::make_shared<StoredActivityRecord>(testID(1), gregorianDay(2024, 1, 2), CompletionLevel::partial);
        stray->setRecordKey(testID(1).uuidString() + ":none:2024:1:9:ordinary");
        context.insert(stray);
    });
    auto store = openStore();
    // A fixed seed, so that every run walks the same changes and meets every kind of them.
    std::mt19937 random(20261214);
    const auto pick = [&](int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); };
    const auto anyDay = [&] { return gregorianDay(2025 + pick(2), 1 + pick(12), 1 + pick(28)); };
    int created = 0;
    std::map<std::string, int> kinds;

    for (int step = 0; step < 250; ++step) {
        const auto current = store->recordingSnapshot();
        // Mostly a current activity, sometimes any identifier the run has used (or never used).
        const auto& presets = current.activityPresets;
        const Uuid someID = !presets.empty() && pick(4) != 0
                                ? presets[static_cast<std::size_t>(pick(static_cast<int>(presets.size())))].id
                                : testID(pick(created + 2));
        std::optional<ActivityRecordingSnapshot> snapshot;
        std::string kind;
        try {
            switch (pick(11)) {
            case 0:
                kind = "create";
                ++created;
                snapshot =
                    store->createActivityPreset(testID(created), "P" + std::to_string(step), "#000000",
                                                static_cast<std::int64_t>(current.activityPresets.size()), anyDay());
                break;
            case 1:
                kind = "update";
                snapshot = store->updateActivityPreset(someID, "U" + std::to_string(step), colorOfStep(1, step));
                break;
            case 2:
                kind = "rename";
                snapshot = store->renameActivityPreset(someID, "R" + std::to_string(step));
                break;
            case 3:
                kind = "recolor";
                snapshot = store->recolorActivityPreset(someID, colorOfStep(2, step));
                break;
            case 4: {
                kind = "move";
                auto ids = presetIDs(current);
                std::shuffle(ids.begin(), ids.end(), random);
                snapshot = store->persistActivityPresetOrder(ids);
                break;
            }
            case 5:
            case 6:
            case 7:
                // Also of ended series and of activities that never existed: the store itself does not check.
                kind = "record";
                snapshot = store->setCompletionLevel(pick(2) ? CompletionLevel::complete : CompletionLevel::partial,
                                                     someID, anyDay(), std::nullopt);
                break;
            case 8: {
                kind = "clear a record";
                const auto& records = current.activityRecords;
                if (records.empty() || pick(4) == 0) {
                    snapshot = store->clearActivityRecord(someID, anyDay(), std::nullopt);
                } else {
                    const auto record =
                        records.values()[static_cast<std::size_t>(pick(static_cast<int>(records.size())))];
                    snapshot = store->clearActivityRecord(record.activitySeriesID, record.date, std::nullopt);
                }
                break;
            }
            case 9:
                kind = "delete";
                snapshot = store->deleteActivityPreset(someID, pick(5), anyDay(), std::nullopt);
                break;
            default:
                kind = pick(4) == 0 ? "clear all" : "clear history";
                snapshot = kind == "clear all" ? store->clearAllData() : store->clearHistory(anyDay());
                break;
            }
        } catch (const ActivityPresetManagementError&) {
            kind += " (refused)";
        }
        SCOPED_TRACE("step " + std::to_string(step) + ": " + kind);
        ++kinds[kind];
        const auto rebuilt = rebuiltSnapshot();
        if (snapshot) {
            ASSERT_EQ(*snapshot, rebuilt);
        }
        ASSERT_EQ(store->recordingSnapshot(), rebuilt);
    }
    for (const char* kind :
         {"create", "update", "rename", "recolor", "move", "record", "clear a record", "delete", "clear history"}) {
        EXPECT_GT(kinds[kind], 0) << kind;
    }

    // And after a calendar migration the converted rows are found under their new keys.
    store->createActivityPreset(testID(99), "Last", "#000099", 0, gregorianDay(2025, 1, 1));
    store->setCompletionLevel(CompletionLevel::partial, testID(99), gregorianDay(2025, 10, 1), std::nullopt);
    store.reset();
    auto chinese = openStore(ApplicationCalendarIdentifier::chinese, std::nullopt, 78);
    const auto migrated = chinese->recordingSnapshot();
    ASSERT_FALSE(migrated.activityRecords.empty());
    const auto record = migrated.activityRecords.front();
    const auto changed = chinese->setCompletionLevel(
        record.completionLevel == CompletionLevel::complete ? CompletionLevel::partial : CompletionLevel::complete,
        record.activitySeriesID, record.date, std::nullopt);
    EXPECT_EQ(changed.activityRecords.size(), migrated.activityRecords.size());
    EXPECT_NE(changed.activityRecords.front().completionLevel, record.completionLevel);
    chinese.reset();
    EXPECT_EQ(openStore(ApplicationCalendarIdentifier::chinese, std::nullopt, 78)->recordingSnapshot(), changed);
}

// A failed save must leave the very same instance as it was, and the next change must work once the cause is gone.
TEST_F(LocalPersistenceTests, AFailedChangeLeavesTheSameInstanceAsItWasAndTheNextOneWorks) {
    bool refuseCommit = false;
    auto store =
        openStore(ApplicationCalendarIdentifier::gregorian, std::nullopt, std::nullopt, [&](ModelContext& context) {
            if (refuseCommit) {
                throw std::runtime_error("the commit step failed");
            }
            context.save();
        });
    const Calendar calendar = testCalendar();
    ActivityRecording recording(*store, calendar);
    int published = 0;
    QObject::connect(&recording, &ActivityRecording::snapshotChanged, [&] { ++published; });
    const CalendarDate start = gregorianDay(2026, 1, 1);
    for (int number = 1; number <= 3; ++number) {
        recording.apply(ActivityRecording::Change::create(testID(number), "P" + std::to_string(number),
                                                          "#00000" + std::to_string(number)),
                        start);
    }
    recording.apply(ActivityRecording::Change::record(testID(1), start, CompletionLevel::complete), start);

    // Large texts for the changes that need room; larger than anything earlier changes freed when the disk is full.
    std::string bulky(64 * 1024, 'x');
    std::size_t fullDiskSize = 1024 * 1024;
    int step = 0;
    const auto dayOf = [&](int offset) {
        return *CalendarDate::from(*calendar.addingDays(offset, *start.representedDate(calendar)), calendar, false);
    };
    struct FailingChange {
        const char* name;
        // Whether it needs room for a large row (the only kind a full disk refuses for sure).
        bool grows;
        std::function<ActivityRecording::Change(const ActivityRecordingSnapshot&)> make;
    };
    const auto first = [](const ActivityRecordingSnapshot& snapshot) { return snapshot.activityPresets.front().id; };
    const FailingChange changes[] = {
        {"create", true,
         [&](const auto&) {
             return ActivityRecording::Change::create(testID(100 + step), bulky + std::to_string(step),
                                                      "#1000" + std::to_string(10 + step % 90));
         }},
        {"rename", true,
         [&](const auto& snapshot) {
             std::string name = "R";
             name += std::to_string(step);
             return ActivityRecording::Change::rename(first(snapshot), name + bulky);
         }},
        {"recolor", false,
         [&](const auto& snapshot) {
             return ActivityRecording::Change::recolor(first(snapshot), "#2000" + std::to_string(10 + step % 90));
         }},
        {"move", false,
         [&](const auto& snapshot) {
             return ActivityRecording::Change::move(first(snapshot),
                                                    static_cast<std::int64_t>(snapshot.activityPresets.size()) - 1);
         }},
        {"record", false,
         [&](const auto& snapshot) {
             return ActivityRecording::Change::record(first(snapshot), dayOf(step), CompletionLevel::complete);
         }},
        {"change a record", false,
         [&](const auto& snapshot) {
             const auto& record = snapshot.activityRecords.front();
             return ActivityRecording::Change::record(record.activitySeriesID, record.date,
                                                      record.completionLevel == CompletionLevel::complete
                                                          ? CompletionLevel::partial
                                                          : CompletionLevel::complete);
         }},
        {"clear a record", false,
         [&](const auto& snapshot) {
             return ActivityRecording::Change::record(snapshot.activityRecords.front().activitySeriesID,
                                                      snapshot.activityRecords.front().date, std::nullopt);
         }},
        {"delete", false,
         [&](const auto& snapshot) { return ActivityRecording::Change::remove(snapshot.activityPresets.back().id); }},
        {"clear history", false,
         [&](const auto&) { return ActivityRecording::Change::clear(HistoryClearingScope::history); }},
    };
    struct Cause {
        const char* name;
        std::function<void()> arm;
        std::function<void()> lift;
    };
    ModelContext& context = store->modelContainer().mainContext();
    rlimit fileSizeLimit{};
    const Cause causes[] = {
        {"a failing write", [&] { context.failNextSaveForTesting(ModelSaveFault::failingWrite); }, [] {}},
        {"a failing commit", [&] { context.failNextSaveForTesting(ModelSaveFault::failingCommit); }, [] {}},
        {"a commit rolled back by SQLite",
         [&] { context.failNextSaveForTesting(ModelSaveFault::failingCommitAfterAutomaticRollback); }, [] {}},
        {"a full disk",
         [&] {
             store->modelContainer().setStorageLimitForTesting(0);
             fullDiskSize *= 2;
             bulky.assign(fullDiskSize, 'y');
         },
         [&] { store->modelContainer().setStorageLimitForTesting(std::nullopt); }},
        {"a failing commit step", [&] { refuseCommit = true; }, [&] { refuseCommit = false; }},
        // The system refuses every write to a file, as a store that can no longer be written.
        {"a file system that refuses writes",
         [&] {
             std::signal(SIGXFSZ, SIG_IGN);
             getrlimit(RLIMIT_FSIZE, &fileSizeLimit);
             rlimit refusing = fileSizeLimit;
             refusing.rlim_cur = 0;
             setrlimit(RLIMIT_FSIZE, &refusing);
         },
         [&] {
             setrlimit(RLIMIT_FSIZE, &fileSizeLimit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const auto& cause : causes) {
        for (const auto& change : changes) {
            if (!change.grows && std::string_view(cause.name) == "a full disk") {
                continue;
            }
            SCOPED_TRACE(std::string(change.name) + " with " + cause.name);
            ++step;
            const auto before = recording.snapshot();
            const std::string stored = storeDump(storePath());
            const int publishedBefore = published;
            cause.arm();
            const auto kind = change.make(before);
            EXPECT_ANY_THROW(recording.apply(kind, dayOf(step), PersistedMilestoneRecognition{step, {}, false}));
            cause.lift();
            EXPECT_EQ(recording.snapshot(), before);
            EXPECT_EQ(store->recordingSnapshot(), before);
            EXPECT_TRUE(storeDump(storePath()) == stored);
            EXPECT_EQ(published, publishedBefore);
            EXPECT_FALSE(context.hasChanges());

            recording.apply(kind, dayOf(step), PersistedMilestoneRecognition{step, {}, false});
            EXPECT_EQ(published, publishedBefore + 1);
            EXPECT_EQ(recording.snapshot(), rebuiltSnapshot());
            EXPECT_EQ(store->recordingSnapshot(), recording.snapshot());
            if (std::string_view(change.name) != "create" && std::string_view(change.name) != "rename") {
                continue;
            }
            // Large names would make every later comparison slow.
            const auto renamed = std::string_view(change.name) == "create" ? testID(100 + step) : first(before);
            recording.apply(ActivityRecording::Change::rename(renamed, "Renamed " + std::to_string(step)), dayOf(step));
            bulky.assign(64 * 1024, 'x');
        }
    }
}

// The crash writer applies a stream of changes through the recording store and reports each committed one; it is
// killed at random points, and every time the store must open intact and hold exactly the reported changes (or
// one more, committed just before the kill), as an in-memory replica of the same stream shows.
TEST_F(LocalPersistenceTests, KeepsEveryCommittedChangeWhenTheWriterIsKilled) {
    const fs::path path = storePath();
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    auto replicaStore = RecordingCrashWorkload::open(std::nullopt);
    ActivityRecording replica(*replicaStore, RecordingCrashWorkload::calendar());
    std::int64_t replicaSequence = 0;
    const auto advanceReplica = [&](std::int64_t sequence) {
        while (replicaSequence < sequence) {
            RecordingCrashWorkload::apply(replica, ++replicaSequence);
        }
    };
    std::int64_t committed = 0;

    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const auto writer =
            runAndKillWriter(MORROWLEAF_RECORDING_STORE_CRASH_WRITER, {path.string(), std::to_string(committed + 1)},
                             round == 0, std::chrono::microseconds(150'000), random);
        ASSERT_TRUE(writer);
        const std::int64_t lastReport = writer->lastReport;
        if (!fs::exists(path)) {
            continue;
        }
        EXPECT_EQ(integrityCheck(path), "ok");
        auto reopened = RecordingCrashWorkload::open(path);
        const auto stored = reopened->recordingSnapshot();
        const auto storedMilestone = reopened->milestoneRecognition();
        const auto matches = [&] {
            return replica.snapshot() == stored && replicaStore->milestoneRecognition() == storedMilestone;
        };
        // The change in flight when the writer died may have committed before it could report.
        advanceReplica(std::max(committed, lastReport));
        if (!matches()) {
            advanceReplica(replicaSequence + 1);
        }
        EXPECT_TRUE(matches()) << "after " << lastReport << " reported changes";
        committed = replicaSequence;
    }
    EXPECT_GT(committed, 0);
    RecordProperty("committedChanges", std::to_string(committed));
}

// Two processes record on one store at the same time, each on its own activity, every change depending on what the
// other may just have committed; neither loses a change it reported done.
TEST_F(LocalPersistenceTests, TwoProcessesRecordingAtOnceLoseNothing) {
    using namespace RecordingConcurrentWorkload;
    {
        auto store = RecordingCrashWorkload::open(storePath());
        for (const int writer : {0, 1}) {
            store->createActivityPreset(activityID(writer), "Activity " + std::to_string(writer),
                                        RecordingCrashWorkload::color(writer), writer, trackingStart());
        }
    }
    const auto writers =
        runWritersTogether(MORROWLEAF_RECORDING_STORE_CONCURRENT_WRITER,
                           {{storePath().string(), "0"}, {storePath().string(), "1"}}, std::chrono::seconds(120));
    const auto snapshot = RecordingCrashWorkload::open(storePath())->recordingSnapshot();
    for (const int writer : {0, 1}) {
        SCOPED_TRACE("writer " + std::to_string(writer));
        EXPECT_EQ(writers[static_cast<std::size_t>(writer)].exitStatus, 0);
        EXPECT_EQ(writers[static_cast<std::size_t>(writer)].reportCount, changeCount);
        const auto wanted = expected(writer, changeCount);
        std::map<std::string, CompletionLevel> levels;
        for (const auto& record : snapshot.activityRecords) {
            if (record.activitySeriesID == activityID(writer)) {
                levels[record.date.persistenceValue()] = record.completionLevel;
            }
        }
        EXPECT_EQ(levels, wanted.levels);
        const auto preset = std::find_if(snapshot.activityPresets.begin(), snapshot.activityPresets.end(),
                                         [&](const auto& item) { return item.id == activityID(writer); });
        ASSERT_NE(preset, snapshot.activityPresets.end());
        EXPECT_EQ(preset->name, wanted.name);
    }
    EXPECT_EQ(integrityCheck(storePath()), "ok");
}

} // namespace
