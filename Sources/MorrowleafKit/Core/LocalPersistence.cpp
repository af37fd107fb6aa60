#include "Core/LocalPersistence.h"

#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordList.h"
#include "Core/ApplicationMetadata.h"
#include "Core/CalendarStorageMigration.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Core/StoredEndedActivitySeries.h"
#include "Platform/Json.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

namespace {

// Compact JSON text; a text that is not UTF-8 makes the encoder fail, which the caller reports as its own
// encoding error.
template <typename Error, typename T> std::string encodedText(const T& value) {
    try {
        return nlohmann::json(value).dump();
    } catch (const nlohmann::json::exception&) {
        throw Error::encodingFailed();
    }
}

std::int64_t checkedSuccessor(std::int64_t value) {
    if (value == std::numeric_limits<std::int64_t>::max()) {
        throw std::overflow_error("The activities' sort order has reached its largest value");
    }
    return value + 1;
}

std::int64_t checkedSum(std::int64_t base, std::size_t offset) {
    if (offset > static_cast<std::size_t>(std::numeric_limits<std::int64_t>::max() - base)) {
        throw std::overflow_error("The activities' sort order has reached its largest value");
    }
    return base + static_cast<std::int64_t>(offset);
}

} // namespace

const char* ProductTelemetryPersistenceError::what() const noexcept {
    switch (m_case) {
    case Case::encodingFailed:
        return "ProductTelemetryPersistenceError.encodingFailed";
    case Case::invalidParticipationChange:
        return "ProductTelemetryPersistenceError.invalidParticipationChange";
    }
    return "ProductTelemetryPersistenceError";
}

const ModelSchema& LocalPersistence::schema() {
    static const ModelSchema schema({1, 0, 0},
                                    {&ApplicationMetadata::modelClass(), &StoredActivityPreset::modelClass(),
                                     &StoredActivityRecord::modelClass(), &StoredEndedActivitySeries::modelClass()},
                                    applicationIdentifier);
    return schema;
}

LocalPersistence::LocalPersistence(const std::optional<std::filesystem::path>& storeURL, const Calendar& calendar,
                                   std::optional<std::int64_t> currentEra, bool preservesEraIdentity,
                                   std::optional<ApplicationCalendarIdentifier> legacyCalendarIdentifier,
                                   RecordingCommit recordingCommit)
    : m_recordingCommit(std::move(recordingCommit)) {
    if (!m_recordingCommit) {
        m_recordingCommit = [](ModelContext& context) { context.save(); };
    }
    if (storeURL) {
        const std::filesystem::path folder = storeURL->parent_path();
        if (!folder.empty()) {
            std::error_code failure;
            std::filesystem::create_directories(folder, failure);
            if (failure) {
                throw FileSystemError("Unable to create the folder", folder, failure.message());
            }
        }
        m_container = std::make_unique<ModelContainer>(
            schema(), ModelConfiguration::onDisk(std::string(onDiskConfigurationName), *storeURL));
    } else {
        m_container = std::make_unique<ModelContainer>(
            schema(), ModelConfiguration::inMemory(std::string(inMemoryConfigurationName)));
    }
    ModelContext& context = m_container->mainContext();
    CalendarStorageMigration::migrateCalendarDatesIfNeeded(context, calendar, legacyCalendarIdentifier);
    CalendarStorageMigration::backfillCalendarDateIdentity(context, calendar, currentEra, preservesEraIdentity);
}

LocalPersistence::~LocalPersistence() = default;

// Metadata

std::string LocalPersistence::installationIdentifier() {
    ModelContext& context = m_container->mainContext();
    if (const auto row = ApplicationMetadata::row(context, MetadataKey::installationIdentifier)) {
        return row->value();
    }
    std::string identifier = Uuid::random().uuidString();
    context.insert(std::make_shared<ApplicationMetadata>(std::string(MetadataKey::installationIdentifier), identifier));
    // A failed save has already discarded the new row; the caller ends start-up.
    context.save();
    return identifier;
}

template <typename T> std::optional<T> LocalPersistence::decodedRow(std::string_view key) {
    ModelContext& context = m_container->mainContext();
    const auto row = ApplicationMetadata::row(context, key);
    if (!row) {
        return std::nullopt;
    }
    try {
        return Json::read<T>(Json::parse(row->value()));
    } catch (const JsonDecodingError&) {
    }
    // A row that no longer decodes is of no use to anyone: remove it, quietly; but not while a change holds the
    // write lock, whose transaction a save of its own would end.
    if (context.isWriting()) {
        return std::nullopt;
    }
    try {
        context.deleteObject(row);
        context.save();
    } catch (const std::exception&) {
        context.rollback();
    }
    return std::nullopt;
}

std::optional<PersistedMilestoneRecognition> LocalPersistence::milestoneRecognition() {
    return decodedRow<PersistedMilestoneRecognition>(MetadataKey::milestoneRecognition);
}

void LocalPersistence::replaceMilestoneRecognition(const std::optional<PersistedMilestoneRecognition>& recognition,
                                                   ModelContext& context) {
    if (!recognition) {
        ApplicationMetadata::remove(context, MetadataKey::milestoneRecognition);
        return;
    }
    ApplicationMetadata::write(context, MetadataKey::milestoneRecognition,
                               encodedText<MilestonePersistenceError>(*recognition));
}

void LocalPersistence::replaceMilestoneRecognition(const std::optional<PersistedMilestoneRecognition>& recognition) {
    ModelContext& context = m_container->mainContext();
    try {
        replaceMilestoneRecognition(recognition, context);
        context.save();
    } catch (...) {
        context.rollback();
        throw;
    }
}

void LocalPersistence::replaceProductTelemetryParticipation(ProductTelemetryParticipation participation,
                                                            const std::optional<std::string>& telemetryIdentifier,
                                                            const ProductTelemetryDisclosure& disclosure) {
    const bool participating = participation == ProductTelemetryParticipation::participating;
    if ((!participating && participation != ProductTelemetryParticipation::refused) ||
        telemetryIdentifier.has_value() != participating || !disclosure.isComplete()) {
        throw ProductTelemetryPersistenceError::invalidParticipationChange();
    }
    std::string disclosureText = encodedText<ProductTelemetryPersistenceError>(disclosure);

    ModelContext& context = m_container->mainContext();
    try {
        ApplicationMetadata::write(context, MetadataKey::productTelemetryParticipation,
                                   std::string(rawValue(participation)));
        if (telemetryIdentifier) {
            ApplicationMetadata::write(context, MetadataKey::productTelemetryIdentifier, *telemetryIdentifier);
        } else {
            ApplicationMetadata::remove(context, MetadataKey::productTelemetryIdentifier);
        }
        ApplicationMetadata::write(context, MetadataKey::productTelemetryDisclosure, std::move(disclosureText));
        context.save();
    } catch (...) {
        context.rollback();
        throw;
    }
}

std::optional<ProductTelemetryDailyFirstActiveMarker> LocalPersistence::productTelemetryDailyFirstActiveMarker() {
    return decodedRow<ProductTelemetryDailyFirstActiveMarker>(MetadataKey::productTelemetryDailyFirstActive);
}

void LocalPersistence::replaceProductTelemetryDailyFirstActiveMarker(
    const ProductTelemetryDailyFirstActiveMarker& marker) {
    std::string text = encodedText<ProductTelemetryPersistenceError>(marker);
    ModelContext& context = m_container->mainContext();
    try {
        ApplicationMetadata::write(context, MetadataKey::productTelemetryDailyFirstActive, std::move(text));
        context.save();
    } catch (...) {
        context.rollback();
        throw;
    }
}

// The cache and the snapshot

// What a committed change does to the snapshot: nothing, new presets (of the same activities, when they are), a new
// set of activities (records move between the snapshot and the others, history is joined again), no records at all,
// or one record that now reads as `record` (absent: no visible record, or the row was deleted).
struct LocalPersistence::SnapshotUpdate {
    enum class Kind { none, presets, activities, withoutRecords, record };

    Kind kind = Kind::activities;
    std::string key;
    std::optional<VisibleActivityRecord> record;
};

// The cached preset and ended-series rows, and the visible records of activities that are not current (ended series,
// or none at all) by stored key: with the snapshot's own records they are every visible record. Record rows are not
// kept as objects: a change fetches the one row it touches by its key.
struct LocalPersistence::StoredRecordingData {
    std::vector<std::shared_ptr<StoredActivityPreset>> presets;
    std::vector<std::shared_ptr<StoredEndedActivitySeries>> endedSeries;
    ActivityRecordList otherRecords;
    // The store's data version before the rows were read: a change commits only when no other connection has
    // committed since.
    std::int64_t dataVersion = 0;
};

namespace {

// Plain text, code point by code point, after the sort order.
template <typename Row> bool precedes(const std::shared_ptr<Row>& first, const std::shared_ptr<Row>& second) {
    const std::int64_t firstOrder = first->sortOrder();
    const std::int64_t secondOrder = second->sortOrder();
    if (firstOrder != secondOrder) {
        return firstOrder < secondOrder;
    }
    return first->identifier() < second->identifier();
}

// The presets in list order, numbered without gaps; rows without a visible value are left out.
std::vector<VisibleActivityPreset> visiblePresets(std::vector<std::shared_ptr<StoredActivityPreset>> presets) {
    std::stable_sort(presets.begin(), presets.end(), precedes<StoredActivityPreset>);
    std::vector<VisibleActivityPreset> result;
    for (const auto& preset : presets) {
        if (auto value = preset->visibleValue()) {
            value->order = static_cast<std::int64_t>(result.size());
            result.push_back(std::move(*value));
        }
    }
    return result;
}

std::vector<VisibleEndedActivitySeries>
visibleEndedSeries(std::vector<std::shared_ptr<StoredEndedActivitySeries>> endedSeries) {
    std::stable_sort(endedSeries.begin(), endedSeries.end(), precedes<StoredEndedActivitySeries>);
    std::vector<VisibleEndedActivitySeries> result;
    for (const auto& series : endedSeries) {
        if (auto value = series->visibleValue()) {
            result.push_back(std::move(*value));
        }
    }
    return result;
}

std::unordered_set<Uuid> presetIDs(const std::vector<VisibleActivityPreset>& presets) {
    std::unordered_set<Uuid> ids;
    for (const auto& preset : presets) {
        ids.insert(preset.id);
    }
    return ids;
}

// The history of the ended series: series by series in list order, each series' records in key order.
std::vector<VisibleHistorySnapshot> joinedHistory(const std::vector<VisibleEndedActivitySeries>& endedSeries,
                                                  const ActivityRecordList& otherRecords) {
    std::vector<VisibleHistorySnapshot> history;
    if (endedSeries.empty()) {
        return history;
    }
    std::unordered_map<Uuid, std::vector<const VisibleActivityRecord*>> recordsBySeries;
    for (const auto& series : endedSeries) {
        recordsBySeries.try_emplace(series.activitySeriesID);
    }
    for (const auto& record : otherRecords) {
        if (const auto group = recordsBySeries.find(record.activitySeriesID); group != recordsBySeries.end()) {
            group->second.push_back(&record);
        }
    }
    for (const auto& series : endedSeries) {
        for (const auto* record : recordsBySeries[series.activitySeriesID]) {
            history.push_back(series.historySnapshot(*record));
        }
    }
    return history;
}

} // namespace

std::unique_ptr<LocalPersistence::StoredRecordingData> LocalPersistence::loadRecordingData() {
    ModelContext& context = m_container->mainContext();
    auto data = std::make_unique<StoredRecordingData>();
    // Read before the rows: a commit by anyone else from here on shows at the next change as a conflict.
    data->dataVersion = context.dataVersion();
    ActivityRecordingSnapshot snapshot;
    context.reading([&] {
        data->presets = context.fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder());
        snapshot.activityPresets = visiblePresets(data->presets);
        const auto current = presetIDs(snapshot.activityPresets);
        // The records come in key order from the key's index and are read straight into the lists, without objects.
        context.forEachSavedRow(
            StoredActivityRecord::modelClass(),
            [&](const ModelRow& row) {
                if (auto value = StoredActivityRecord::visibleValue(row)) {
                    auto& list =
                        current.contains(value->activitySeriesID) ? snapshot.activityRecords : data->otherRecords;
                    list.append(std::string(row.text(StoredActivityRecord::Field::recordKey)), *value);
                }
            },
            ModelSortDescriptor::ascending(StoredActivityRecord::Field::recordKey, ModelTextComparison::binary));
        data->endedSeries = context.fetch<StoredEndedActivitySeries>(StoredEndedActivitySeries::fetchOrder());
    });
    snapshot.endedActivitySeries = visibleEndedSeries(data->endedSeries);
    snapshot.historySnapshots = joinedHistory(snapshot.endedActivitySeries, data->otherRecords);
    if (m_snapshotGeneration == 0 || snapshot != m_snapshot) {
        m_snapshot = std::move(snapshot);
        ++m_snapshotGeneration;
    }
    return data;
}

LocalPersistence::StoredRecordingData& LocalPersistence::recordingData() {
    if (!m_recordingData) {
        m_recordingData = loadRecordingData();
    }
    return *m_recordingData;
}

// The records follow the current activities: those of activities that stopped being current leave the snapshot for
// the others, those of activities that became current join it; then the ended series' history is joined again.
void LocalPersistence::rejoinActivities(StoredRecordingData& data, std::vector<VisibleActivityPreset> presets) {
    const auto before = presetIDs(m_snapshot.activityPresets);
    const auto after = presetIDs(presets);
    std::unordered_set<Uuid> left;
    std::unordered_set<Uuid> joined;
    for (const auto& id : before) {
        if (!after.contains(id)) {
            left.insert(id);
        }
    }
    for (const auto& id : after) {
        if (!before.contains(id)) {
            joined.insert(id);
        }
    }
    if (!left.empty()) {
        m_snapshot.activityRecords.moveInto(data.otherRecords, [&](const VisibleActivityRecord& record) {
            return left.contains(record.activitySeriesID);
        });
    }
    if (!joined.empty()) {
        data.otherRecords.moveInto(m_snapshot.activityRecords, [&](const VisibleActivityRecord& record) {
            return joined.contains(record.activitySeriesID);
        });
    }
    m_snapshot.activityPresets = std::move(presets);
    m_snapshot.endedActivitySeries = visibleEndedSeries(data.endedSeries);
    m_snapshot.historySnapshots = joinedHistory(m_snapshot.endedActivitySeries, data.otherRecords);
}

void LocalPersistence::update(StoredRecordingData& data, SnapshotUpdate& update) {
    switch (update.kind) {
    case SnapshotUpdate::Kind::none:
        return;
    case SnapshotUpdate::Kind::presets:
    case SnapshotUpdate::Kind::activities: {
        auto presets = visiblePresets(data.presets);
        // Names, colours and positions of the same activities: nothing else of the snapshot depends on them.
        if (update.kind == SnapshotUpdate::Kind::presets &&
            presetIDs(presets) == presetIDs(m_snapshot.activityPresets)) {
            if (presets != m_snapshot.activityPresets) {
                m_snapshot.activityPresets = std::move(presets);
                ++m_snapshotGeneration;
            }
            return;
        }
        // Any such change alters the snapshot: a preset row came or went.
        rejoinActivities(data, std::move(presets));
        ++m_snapshotGeneration;
        return;
    }
    case SnapshotUpdate::Kind::withoutRecords: {
        auto presets = visiblePresets(data.presets);
        const bool unchanged = m_snapshot.activityRecords.empty() && data.otherRecords.empty() &&
                               m_snapshot.endedActivitySeries.empty() && presets == m_snapshot.activityPresets;
        m_snapshot.activityRecords.clear();
        data.otherRecords.clear();
        m_snapshot.activityPresets = std::move(presets);
        m_snapshot.endedActivitySeries = visibleEndedSeries(data.endedSeries);
        m_snapshot.historySnapshots.clear();
        if (!unchanged) {
            ++m_snapshotGeneration;
        }
        return;
    }
    case SnapshotUpdate::Kind::record:
        break;
    }

    // One record: it lives in the snapshot when its activity is current and among the others otherwise; a change
    // among the others shows only when it belongs to an ended series, whose history is then joined again.
    const auto isEnded = [&](const std::optional<VisibleActivityRecord>& record) {
        return record && std::any_of(m_snapshot.endedActivitySeries.begin(), m_snapshot.endedActivitySeries.end(),
                                     [&](const VisibleEndedActivitySeries& series) {
                                         return series.activitySeriesID == record->activitySeriesID;
                                     });
    };
    const bool current =
        update.record &&
        std::any_of(m_snapshot.activityPresets.begin(), m_snapshot.activityPresets.end(),
                    [&](const VisibleActivityPreset& preset) { return preset.id == update.record->activitySeriesID; });
    ActivityRecordChange change;
    bool changed = false;
    bool historyChanged = false;
    const VisibleActivityRecord* entry = m_snapshot.activityRecords.find(update.key);
    if (entry) {
        change.before = *entry;
    }
    if (current) {
        change.after = *update.record;
    }
    if (entry && (!current || entry->date != update.record->date)) {
        change.removed = ActivityRecordChange::Removal{entry, entry->date};
    }
    if (current) {
        const auto [placed, placedChanged] = m_snapshot.activityRecords.put(update.key, *update.record);
        changed = placedChanged;
        if (!entry || change.removed) {
            change.added = &*placed;
            change.addedKey = &placed.key();
        }
    } else if (entry) {
        m_snapshot.activityRecords.remove(update.key);
        changed = true;
    }

    const VisibleActivityRecord* other = data.otherRecords.find(update.key);
    const std::optional<VisibleActivityRecord> previousOther = other ? std::optional(*other) : std::nullopt;
    const std::optional<VisibleActivityRecord> nextOther = current ? std::nullopt : update.record;
    if (previousOther != nextOther) {
        if (nextOther) {
            data.otherRecords.put(update.key, *nextOther);
        } else {
            data.otherRecords.remove(update.key);
        }
        if (isEnded(previousOther) || isEnded(nextOther)) {
            m_snapshot.historySnapshots = joinedHistory(m_snapshot.endedActivitySeries, data.otherRecords);
            changed = true;
            historyChanged = true;
        }
    }
    if (changed) {
        ++m_snapshotGeneration;
        if (!historyChanged) {
            change.generation = m_snapshotGeneration;
            m_lastRecordChange = change;
        }
    }
}

// One change, in one transaction: the mutation edits the cached rows and the context to match; the commit step runs,
// and commits only when no other connection has committed since the rows were read; only then does the snapshot take
// the change. On any failure the context is rolled back, the rows are read afresh and the failure thrown unchanged,
// so that the snapshot shows what the store now holds (after another connection's commit, the caller can run its
// change again on it).
template <typename Mutation> const ActivityRecordingSnapshot& LocalPersistence::changeRecording(Mutation&& mutation) {
    ModelContext& context = m_container->mainContext();
    m_diskErrorAfterChange.reset();
    try {
        StoredRecordingData& data = recordingData();
        SnapshotUpdate snapshotUpdate = mutation(data, context);
        context.setConflictCheck(data.dataVersion);
        m_recordingCommit(context);
        context.setConflictCheck(std::nullopt);
        update(data, snapshotUpdate);
        m_diskErrorAfterChange = context.takeDiskErrorAfterSave();
        if (m_diskErrorAfterChange) {
            // SQLite read the file afresh after the error, which moved the data version: the rows are read again
            // before the next change, rather than that change being taken for one after another connection's commit.
            m_recordingData.reset();
        }
        return m_snapshot;
    } catch (...) {
        context.setConflictCheck(std::nullopt);
        context.rollback();
        m_recordingData.reset();
        // A failed commit may still have reached the file (a sync that fails after the write, a checkpoint that fails
        // after the commit): the rows are read afresh at once, so that the snapshot shows what the store holds.
        try {
            recordingData();
        } catch (const std::exception&) {
            // The next use tries again; the first failure is what the caller hears of.
        }
        throw;
    }
}

void LocalPersistence::beginExclusiveChange() {
    ModelContext& context = m_container->mainContext();
    context.beginWriting();
    try {
        if (!m_recordingData || context.dataVersion() != m_recordingData->dataVersion) {
            m_recordingData.reset();
            recordingData();
        }
    } catch (...) {
        context.endWriting();
        throw;
    }
}

const ActivityRecordingSnapshot& LocalPersistence::recordingSnapshot() {
    recordingData();
    return m_snapshot;
}

std::optional<LocalPersistence::ActivityRecordChange> LocalPersistence::lastActivityRecordChange() const {
    if (m_lastRecordChange.generation != m_snapshotGeneration) {
        return std::nullopt;
    }
    return m_lastRecordChange;
}

// Changes

namespace {

template <typename Rows> std::shared_ptr<StoredActivityPreset> presetNamed(const Rows& presets, const Uuid& id) {
    const std::string identifier = id.uuidString();
    for (const auto& preset : presets) {
        if (preset->identifier() == identifier) {
            return preset;
        }
    }
    throw ActivityPresetManagementError::presetNotFound();
}

} // namespace

const ActivityRecordingSnapshot& LocalPersistence::createActivityPreset(const Uuid& id, const std::string& name,
                                                                        const std::string& colorHex, std::int64_t order,
                                                                        const CalendarDate& trackingStart) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        std::optional<std::int64_t> highest;
        for (const auto& preset : data.presets) {
            highest = std::max(highest.value_or(preset->sortOrder()), preset->sortOrder());
        }
        for (const auto& series : data.endedSeries) {
            highest = std::max(highest.value_or(series->sortOrder()), series->sortOrder());
        }
        const std::int64_t sortOrder = highest ? std::max(order, checkedSuccessor(*highest)) : order;
        auto preset = std::make_shared<StoredActivityPreset>(id, name, colorHex, sortOrder, trackingStart);
        context.insert(preset);
        data.presets.push_back(std::move(preset));
        // Records stored under the identifier before, if any, now belong to it.
        return SnapshotUpdate{SnapshotUpdate::Kind::activities, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::updateActivityPreset(const Uuid& id, const std::string& name,
                                                                        const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        const auto preset = presetNamed(data.presets, id);
        preset->setName(name);
        preset->setColorHex(colorHex);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::renameActivityPreset(const Uuid& id, const std::string& name) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setName(name);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setColorHex(colorHex);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::persistActivityPresetOrder(const std::vector<Uuid>& ids) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        // An identifier named twice keeps its first position.
        std::unordered_map<Uuid, std::size_t> positions;
        for (std::size_t position = 0; position < ids.size(); ++position) {
            positions.emplace(ids[position], position);
        }
        std::int64_t base = 0;
        if (!data.endedSeries.empty()) {
            std::int64_t highest = data.endedSeries.front()->sortOrder();
            for (const auto& series : data.endedSeries) {
                highest = std::max(highest, series->sortOrder());
            }
            base = checkedSuccessor(highest);
        }
        for (const auto& preset : data.presets) {
            const auto presetID = Uuid::fromString(preset->identifier());
            const auto position = presetID ? positions.find(*presetID) : positions.end();
            if (position != positions.end()) {
                preset->setSortOrder(checkedSum(base, position->second));
            }
        }
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot&
LocalPersistence::deleteActivityPreset(const Uuid& id, std::int64_t frozenOrder, const CalendarDate& trackingEnd,
                                       const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        const auto preset = presetNamed(data.presets, id);
        auto value = preset->visibleValue();
        if (!value) {
            throw ActivityPresetManagementError::presetNotFound();
        }
        value->order = frozenOrder;
        auto series = std::make_shared<StoredEndedActivitySeries>(*value, trackingEnd);
        context.insert(series);
        data.endedSeries.push_back(std::move(series));
        context.deleteObject(preset);
        const std::string identifier = preset->identifier();
        std::erase_if(data.presets, [&](const auto& row) { return row->identifier() == identifier; });
        replaceMilestoneRecognition(milestone, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::activities, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot&
LocalPersistence::setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID, const CalendarDate& date,
                                     const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData&, ModelContext& context) {
        std::string key = StoredActivityRecord::key(activitySeriesID, date);
        // Keys are unique in the store: at most one row.
        const auto rows = context.fetch<StoredActivityRecord>(StoredActivityRecord::Field::recordKey, key);
        std::shared_ptr<StoredActivityRecord> row;
        if (!rows.empty()) {
            row = rows.front();
            row->setCompletionLevelRawValue(std::string(rawValue(level)));
        } else {
            row = std::make_shared<StoredActivityRecord>(activitySeriesID, date, level);
            context.insert(row);
        }
        replaceMilestoneRecognition(milestone, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::record, std::move(key), row->visibleValue()};
    });
}

const ActivityRecordingSnapshot&
LocalPersistence::clearActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date,
                                      const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData&, ModelContext& context) {
        std::string key = StoredActivityRecord::key(activitySeriesID, date);
        const auto rows = context.fetch<StoredActivityRecord>(StoredActivityRecord::Field::recordKey, key);
        replaceMilestoneRecognition(milestone, context);
        if (rows.empty()) {
            return SnapshotUpdate{SnapshotUpdate::Kind::none, {}, std::nullopt};
        }
        for (const auto& row : rows) {
            context.deleteObject(row);
        }
        return SnapshotUpdate{SnapshotUpdate::Kind::record, std::move(key), std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::clearHistory(const CalendarDate& newTrackingStart) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        for (const auto& preset : data.presets) {
            preset->setTrackingStart(newTrackingStart);
        }
        context.deleteAll(StoredActivityRecord::modelClass());
        for (const auto& series : data.endedSeries) {
            context.deleteObject(series);
        }
        data.endedSeries.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::withoutRecords, {}, std::nullopt};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::clearAllData() {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        for (const auto& preset : data.presets) {
            context.deleteObject(preset);
        }
        context.deleteAll(StoredActivityRecord::modelClass());
        for (const auto& series : data.endedSeries) {
            context.deleteObject(series);
        }
        data.presets.clear();
        data.endedSeries.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::withoutRecords, {}, std::nullopt};
    });
}

// Fresh reads

std::vector<VisibleEndedActivitySeries> LocalPersistence::endedActivitySeries() {
    std::vector<VisibleEndedActivitySeries> result;
    for (const auto& series :
         m_container->mainContext().fetch<StoredEndedActivitySeries>(StoredEndedActivitySeries::fetchOrder())) {
        if (auto value = series->visibleValue()) {
            result.push_back(std::move(*value));
        }
    }
    return result;
}

std::vector<VisibleActivityRecord> LocalPersistence::activityRecords() {
    std::vector<VisibleActivityRecord> result;
    for (const auto& record :
         m_container->mainContext().fetch<StoredActivityRecord>(StoredActivityRecord::fetchOrder())) {
        if (auto value = record->visibleValue()) {
            result.push_back(*value);
        }
    }
    return result;
}

std::vector<VisibleActivityPreset> LocalPersistence::activityPresets() {
    std::vector<VisibleActivityPreset> result;
    for (const auto& preset :
         m_container->mainContext().fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder())) {
        if (auto value = preset->visibleValue()) {
            value->order = static_cast<std::int64_t>(result.size());
            result.push_back(std::move(*value));
        }
    }
    return result;
}
