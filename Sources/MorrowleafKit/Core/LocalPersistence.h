#pragma once

#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordingSnapshot.h"
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarDate.h"
#include "Core/MilestoneRecognition.h"
#include "Core/ProductTelemetryDailyFirstActiveMarker.h"
#include "Platform/Calendar.h"
#include "Platform/ModelStore.h"
#include "Platform/Uuid.h"
#include "Telemetry/ProductTelemetry.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The telemetry rows could not be written.
class ProductTelemetryPersistenceError : public std::exception {
public:
    enum class Case {
        // A value did not encode as UTF-8 JSON text.
        encodingFailed,
        // A participation change that breaks its rules (a state other than refused or participating, an identifier
        // given without participating or missing while participating, an incomplete disclosure); nothing is written.
        invalidParticipationChange,
    };

    explicit ProductTelemetryPersistenceError(Case errorCase) : m_case(errorCase) {}

    static ProductTelemetryPersistenceError encodingFailed() {
        return ProductTelemetryPersistenceError(Case::encodingFailed);
    }
    static ProductTelemetryPersistenceError invalidParticipationChange() {
        return ProductTelemetryPersistenceError(Case::invalidParticipationChange);
    }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override;

    bool operator==(const ProductTelemetryPersistenceError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

template <> struct std::hash<ProductTelemetryPersistenceError> {
    std::size_t operator()(const ProductTelemetryPersistenceError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};

// The only owner of the local model store: it opens the store (on disk, or in memory for the screenshot copy),
// brings its dates into the configured calendar, keeps the metadata rows, and performs every change to activities
// and records in one transaction that commits whole or not at all.
//
// Every change returns the new snapshot. The stored rows are cached after their first load, and the snapshot is kept
// up to date change by change once the change is committed: a record changes one entry in place, other changes
// rebuild what they touch from the cached lists. After any failed change the rows are read afresh: the snapshot shows
// what the store holds, also when a commit that reported failure reached the file.
//
// Other connections may change the same file (a second running copy of the program). A change commits only when no
// one else has committed since the rows were read; otherwise it fails with ModelStoreError `changedElsewhere`, having
// read the store afresh first, so that the caller can run it again on what the store now holds. A change aimed at a
// row the file no longer has fails too (`missingRow`), never silently.
//
// Between operations the main context holds no unsaved changes. Main thread only.
class LocalPersistence {
public:
    // The commit step of every change; the default saves the main context.
    using RecordingCommit = std::function<void(ModelContext&)>;

    struct MetadataKey {
        static constexpr std::string_view installationIdentifier = "installationIdentifier";
        static constexpr std::string_view calendarIdentifier = "calendarIdentifier";
        static constexpr std::string_view milestoneRecognition = "milestoneRecognition.v1";
        static constexpr std::string_view productTelemetryParticipation = "productTelemetry.participation.v1";
        static constexpr std::string_view productTelemetryIdentifier = "productTelemetry.identifier.v1";
        static constexpr std::string_view productTelemetryDisclosure = "productTelemetry.disclosure.v1";
        static constexpr std::string_view productTelemetryDailyFirstActive = "productTelemetry.dailyFirstActive.v1";
    };

    static constexpr std::string_view onDiskConfigurationName = "MorrowleafLocal";
    // The mark of the store's files (SQLite's application_id), "QLRY".
    static constexpr std::int32_t applicationIdentifier = 0x514C5259;
    static constexpr std::string_view inMemoryConfigurationName = "MorrowleafScreenshot";

    // Version 1.0.0 with the metadata, preset, record and ended-series classes; made once per process.
    static const ModelSchema& schema();

    // Creates the folder of `storeURL` (FileSystemError naming it when that fails) and opens the store there, or
    // an in-memory store without a URL; then converts stored dates into `calendar` when it changed since the last
    // run (a store with rows but no calendar row is taken to be in `legacyCalendarIdentifier`) and fills in missing
    // leap flags and eras. Store errors pass through unchanged.
    LocalPersistence(const std::optional<std::filesystem::path>& storeURL, const Calendar& calendar,
                     std::optional<std::int64_t> currentEra, bool preservesEraIdentity,
                     std::optional<ApplicationCalendarIdentifier> legacyCalendarIdentifier,
                     RecordingCommit recordingCommit = {});
    ~LocalPersistence();
    LocalPersistence(const LocalPersistence&) = delete;
    LocalPersistence& operator=(const LocalPersistence&) = delete;

    ModelContainer& modelContainer() { return *m_container; }

    // Metadata. Every write commits on its own and rolls back on failure.

    // Made on the first call and kept for the life of the store.
    std::string installationIdentifier();
    // A row that does not decode is removed and reads as none.
    std::optional<PersistedMilestoneRecognition> milestoneRecognition();
    // None removes the row.
    void replaceMilestoneRecognition(const std::optional<PersistedMilestoneRecognition>& recognition);
    // Writes the three participation rows together: `participating` with an identifier, or `refused` without one
    // (which removes the identifier row); the disclosure must be complete.
    void replaceProductTelemetryParticipation(ProductTelemetryParticipation participation,
                                              const std::optional<std::string>& telemetryIdentifier,
                                              const ProductTelemetryDisclosure& disclosure);
    std::optional<ProductTelemetryDailyFirstActiveMarker> productTelemetryDailyFirstActiveMarker();
    void replaceProductTelemetryDailyFirstActiveMarker(const ProductTelemetryDailyFirstActiveMarker& marker);

    // Changes. None validates names, colours, positions or dates: the recording store does. Each commits through
    // the commit step and returns the new snapshot, or rolls back, drops the cache and throws, leaving the snapshot
    // as it was. The snapshot returned is the store's own, which later changes update in place: copy it to keep it.

    const ActivityRecordingSnapshot& recordingSnapshot();

    // Runs `change` holding the store's write lock, so that no other connection commits between what it reads and
    // what it writes: the rows are read afresh first when another connection has committed since they were read, and
    // the first change made inside commits and releases the lock; whatever way `change` ends, the lock is released.
    // For a change that must not meet a conflict again. Metadata reads inside see the file as it now is.
    template <typename Change> auto exclusively(Change&& change) -> decltype(change()) {
        beginExclusiveChange();
        const ExclusiveChangeEnd end{*m_container};
        return change();
    }
    // Counts the changes of the snapshot's content: a change that leaves it equal does not count.
    std::uint64_t snapshotGeneration() const { return m_snapshotGeneration; }
    // The error the disk reported after the last change was already in the store file (the commit done, the snapshot
    // updated), once; absent when there was none, or when it was taken. See ModelContext::takeDiskErrorAfterSave.
    std::optional<ModelStoreError> takeDiskErrorAfterChange() {
        return std::exchange(m_diskErrorAfterChange, std::nullopt);
    }

    // What the last content change did to `activityRecords` when it touched that list alone, one record: so that
    // whoever follows the list can follow it change by change. A record changed in place (its level) has neither
    // a removal nor an addition.
    struct ActivityRecordChange {
        struct Removal {
            // The address the record had; no longer to be read.
            const VisibleActivityRecord* address = nullptr;
            CalendarDate date;
        };
        // The generation the change made.
        std::uint64_t generation = 0;
        std::optional<Removal> removed;
        // The record added, and its key in the list.
        const VisibleActivityRecord* added = nullptr;
        const std::string* addedKey = nullptr;
        // What stood under the changed key before the change and what stands there now.
        std::optional<VisibleActivityRecord> before;
        std::optional<VisibleActivityRecord> after;
    };
    // Absent unless the current generation was made by such a change.
    std::optional<ActivityRecordChange> lastActivityRecordChange() const;

    // The sort order is `order`, or above every preset and ended series when there are any.
    const ActivityRecordingSnapshot& createActivityPreset(const Uuid& id, const std::string& name,
                                                          const std::string& colorHex, std::int64_t order,
                                                          const CalendarDate& trackingStart);
    const ActivityRecordingSnapshot& updateActivityPreset(const Uuid& id, const std::string& name,
                                                          const std::string& colorHex);
    const ActivityRecordingSnapshot& renameActivityPreset(const Uuid& id, const std::string& name);
    const ActivityRecordingSnapshot& recolorActivityPreset(const Uuid& id, const std::string& colorHex);
    // `ids` in their new order; the presets take sort orders above every ended series.
    const ActivityRecordingSnapshot& persistActivityPresetOrder(const std::vector<Uuid>& ids);
    // Freezes the preset into an ended series at list position `frozenOrder`; its records stay as history.
    const ActivityRecordingSnapshot&
    deleteActivityPreset(const Uuid& id, std::int64_t frozenOrder, const CalendarDate& trackingEnd,
                         const std::optional<PersistedMilestoneRecognition>& milestone);
    const ActivityRecordingSnapshot& setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID,
                                                        const CalendarDate& date,
                                                        const std::optional<PersistedMilestoneRecognition>& milestone);
    const ActivityRecordingSnapshot& clearActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date,
                                                         const std::optional<PersistedMilestoneRecognition>& milestone);
    // Keeps the presets with tracking restarting on `newTrackingStart`; removes records, ended series and milestone.
    const ActivityRecordingSnapshot& clearHistory(const CalendarDate& newTrackingStart);
    // Removes presets, records, ended series and the milestone; the other metadata rows stay.
    const ActivityRecordingSnapshot& clearAllData();

    // Read afresh from the store in its fetch order, rows without a visible value left out; the cache is neither
    // read nor filled.
    std::vector<VisibleEndedActivitySeries> endedActivitySeries();
    std::vector<VisibleActivityRecord> activityRecords();
    // The current activities numbered 0, 1, 2, ... in the store's fetch order (which for equal sort orders
    // differs from the snapshot's).
    std::vector<VisibleActivityPreset> activityPresets();

private:
    struct StoredRecordingData;
    struct ExclusiveChangeEnd {
        ModelContainer& container;
        ~ExclusiveChangeEnd() { container.mainContext().endWriting(); }
    };
    // What a committed change does to the snapshot.
    struct SnapshotUpdate;

    void beginExclusiveChange();
    template <typename Mutation> const ActivityRecordingSnapshot& changeRecording(Mutation&& mutation);
    StoredRecordingData& recordingData();
    std::unique_ptr<StoredRecordingData> loadRecordingData();
    void update(StoredRecordingData& data, SnapshotUpdate& update);
    void rejoinActivities(StoredRecordingData& data, std::vector<VisibleActivityPreset> presets);
    // Writes or removes the milestone row in `context` without saving.
    static void replaceMilestoneRecognition(const std::optional<PersistedMilestoneRecognition>& recognition,
                                            ModelContext& context);
    template <typename T> std::optional<T> decodedRow(std::string_view key);

    std::unique_ptr<ModelContainer> m_container;
    RecordingCommit m_recordingCommit;
    std::unique_ptr<StoredRecordingData> m_recordingData;
    // What was last committed and its generation (0: not built yet); its records are keyed by stored record key.
    ActivityRecordingSnapshot m_snapshot;
    std::uint64_t m_snapshotGeneration = 0;
    ActivityRecordChange m_lastRecordChange;
    std::optional<ModelStoreError> m_diskErrorAfterChange;
};
