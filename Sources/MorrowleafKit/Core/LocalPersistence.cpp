#include "Core/LocalPersistence.h"

#include "Core/ActivityPreset.h"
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
                                     &StoredActivityRecord::modelClass(), &StoredEndedActivitySeries::modelClass()});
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
    // A row that no longer decodes is of no use to anyone: remove it, quietly.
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

// What a committed change does to the snapshot: nothing, new presets only (the same activities), a rebuild from the
// cached lists, a rebuild without any record, or one record that now reads as `record` (absent: no visible record, or
// the row was deleted). `key` is the row's key in the cache.
struct LocalPersistence::SnapshotUpdate {
    enum class Kind { none, presets, rebuild, withoutRecords, record };

    Kind kind = Kind::rebuild;
    const std::string* key = nullptr;
    std::optional<VisibleActivityRecord> record;
    bool removesRow = false;
};

// The cached rows, and the visible records of activities that are not current (ended series, or none at all)
// sorted by stored key: with the snapshot's own records they are every visible record. Record lists refer to keys
// by the cache's own key texts, so that moving entries moves pointers only.
struct LocalPersistence::StoredRecordingData {
    std::vector<std::shared_ptr<StoredActivityPreset>> presets;
    std::unordered_map<std::string, std::shared_ptr<StoredActivityRecord>> records;
    std::vector<std::shared_ptr<StoredEndedActivitySeries>> endedSeries;

    std::vector<const std::string*> otherRecordKeys;
    std::vector<VisibleActivityRecord> otherRecords;
};

namespace {

using RecordKeys = std::vector<const std::string*>;

using Records = std::vector<VisibleActivityRecord>;

bool keyPrecedes(const std::string* entry, const std::string& key) {
    return *entry < key;
}

// Puts `record` under `key` in a list sorted by key, replaces what is there, or removes it when absent; true when
// the list changed.
bool place(RecordKeys& keys, Records& records, const std::string* key,
           const std::optional<VisibleActivityRecord>& record) {
    const auto found = std::lower_bound(keys.begin(), keys.end(), *key, keyPrecedes);
    const auto index = found - keys.begin();
    const bool present = found != keys.end() && **found == *key;
    if (record) {
        if (present) {
            auto& stored = records[static_cast<std::size_t>(index)];
            if (stored == *record) {
                return false;
            }
            stored = *record;
        } else {
            records.insert(records.begin() + index, *record);
            keys.insert(found, key);
        }
        return true;
    }
    if (present) {
        records.erase(records.begin() + index);
        keys.erase(found);
        return true;
    }
    return false;
}

const VisibleActivityRecord* find(const RecordKeys& keys, const Records& records, const std::string& key) {
    const auto found = std::lower_bound(keys.begin(), keys.end(), key, keyPrecedes);
    if (found == keys.end() || **found != key) {
        return nullptr;
    }
    return &records[static_cast<std::size_t>(found - keys.begin())];
}

// Two lists sorted by key, as one.
std::pair<RecordKeys, Records> merged(const RecordKeys& firstKeys, const Records& firstRecords,
                                      const RecordKeys& secondKeys, const Records& secondRecords) {
    RecordKeys keys;
    Records records;
    keys.reserve(firstKeys.size() + secondKeys.size());
    records.reserve(keys.capacity());
    std::size_t first = 0;
    std::size_t second = 0;
    while (first < firstKeys.size() || second < secondKeys.size()) {
        if (second == secondKeys.size() || (first < firstKeys.size() && *firstKeys[first] < *secondKeys[second])) {
            keys.push_back(firstKeys[first]);
            records.push_back(firstRecords[first++]);
        } else {
            keys.push_back(secondKeys[second]);
            records.push_back(secondRecords[second++]);
        }
    }
    return {std::move(keys), std::move(records)};
}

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

std::vector<Uuid> sortedIDs(const std::vector<VisibleActivityPreset>& presets) {
    std::vector<Uuid> ids;
    for (const auto& preset : presets) {
        ids.push_back(preset.id);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

std::unique_ptr<LocalPersistence::StoredRecordingData> LocalPersistence::loadRecordingData() {
    ModelContext& context = m_container->mainContext();
    auto data = std::make_unique<StoredRecordingData>();
    data->presets = context.fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder());
    // The records' fetch order would not show: the snapshot sorts them by key itself.
    const auto records = context.fetch<StoredActivityRecord>();
    data->endedSeries = context.fetch<StoredEndedActivitySeries>(StoredEndedActivitySeries::fetchOrder());

    std::vector<std::pair<const std::string*, VisibleActivityRecord>> visible;
    visible.reserve(records.size());
    data->records.reserve(records.size());
    for (const auto& record : records) {
        // Keys are unique in the store.
        const auto entry = data->records.emplace(record->recordKey(), record).first;
        if (auto value = record->visibleValue()) {
            visible.emplace_back(&entry->first, *value);
        }
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto& first, const auto& second) { return *first.first < *second.first; });
    RecordKeys keys;
    Records values;
    keys.reserve(visible.size());
    values.reserve(visible.size());
    for (const auto& [key, value] : visible) {
        keys.push_back(key);
        values.push_back(value);
    }
    rebuildSnapshot(*data, std::move(keys), std::move(values));
    return data;
}

LocalPersistence::StoredRecordingData& LocalPersistence::recordingData() {
    if (!m_recordingData) {
        m_recordingData = loadRecordingData();
    }
    return *m_recordingData;
}

// The snapshot of the cached rows and every visible record (`keys` and `records`, sorted by key); the records are
// split again between the snapshot's own and the others. The generation moves only when the content changed.
void LocalPersistence::rebuildSnapshot(StoredRecordingData& data, RecordKeys keys, Records records) {
    auto presets = visiblePresets(data.presets);
    std::unordered_set<Uuid> current;
    for (const auto& preset : presets) {
        current.insert(preset.id);
    }
    auto snapshot = ActivityRecordingSnapshot::make(std::move(presets), records, visibleEndedSeries(data.endedSeries));

    RecordKeys activityKeys;
    activityKeys.reserve(snapshot.activityRecords.size());
    data.otherRecordKeys.clear();
    data.otherRecords.clear();
    for (std::size_t index = 0; index < records.size(); ++index) {
        if (current.contains(records[index].activitySeriesID)) {
            activityKeys.push_back(keys[index]);
        } else {
            data.otherRecordKeys.push_back(keys[index]);
            data.otherRecords.push_back(records[index]);
        }
    }
    m_activityRecordKeys = std::move(activityKeys);
    if (m_snapshotGeneration == 0 || snapshot != m_snapshot) {
        m_snapshot = std::move(snapshot);
        ++m_snapshotGeneration;
    }
}

void LocalPersistence::update(StoredRecordingData& data, const SnapshotUpdate& update) {
    const auto allRecords = [&] {
        return merged(m_activityRecordKeys, m_snapshot.activityRecords, data.otherRecordKeys, data.otherRecords);
    };
    const auto isEnded = [&](const VisibleActivityRecord* record) {
        return record && std::any_of(m_snapshot.endedActivitySeries.begin(), m_snapshot.endedActivitySeries.end(),
                                     [&](const VisibleEndedActivitySeries& series) {
                                         return series.activitySeriesID == record->activitySeriesID;
                                     });
    };

    switch (update.kind) {
    case SnapshotUpdate::Kind::none:
        return;
    case SnapshotUpdate::Kind::presets: {
        // Names, colours and positions of the same activities: nothing else of the snapshot depends on them.
        auto presets = visiblePresets(data.presets);
        if (sortedIDs(presets) == sortedIDs(m_snapshot.activityPresets)) {
            if (presets != m_snapshot.activityPresets) {
                m_snapshot.activityPresets = std::move(presets);
                ++m_snapshotGeneration;
            }
            return;
        }
        auto [keys, records] = allRecords();
        rebuildSnapshot(data, std::move(keys), std::move(records));
        return;
    }
    case SnapshotUpdate::Kind::rebuild: {
        auto [keys, records] = allRecords();
        rebuildSnapshot(data, std::move(keys), std::move(records));
        return;
    }
    case SnapshotUpdate::Kind::withoutRecords:
        rebuildSnapshot(data, {}, {});
        return;
    case SnapshotUpdate::Kind::record:
        break;
    }

    // A record of an ended series changes its history, which is rebuilt; one of a current activity changes one entry.
    const VisibleActivityRecord* previousOther = find(data.otherRecordKeys, data.otherRecords, *update.key);
    if (isEnded(previousOther) || isEnded(update.record ? &*update.record : nullptr)) {
        auto [keys, records] = allRecords();
        place(keys, records, update.key, update.record);
        rebuildSnapshot(data, std::move(keys), std::move(records));
    } else {
        const bool current =
            update.record && std::any_of(m_snapshot.activityPresets.begin(), m_snapshot.activityPresets.end(),
                                         [&](const VisibleActivityPreset& preset) {
                                             return preset.id == update.record->activitySeriesID;
                                         });
        if (place(m_activityRecordKeys, m_snapshot.activityRecords, update.key,
                  current ? update.record : std::nullopt)) {
            ++m_snapshotGeneration;
        }
        place(data.otherRecordKeys, data.otherRecords, update.key, current ? std::nullopt : update.record);
    }
    // Only now that no list refers to its key may the deleted row leave the cache.
    if (update.removesRow) {
        // By position: the key text to look for lives in the entry itself.
        data.records.erase(data.records.find(*update.key));
    }
}

// One change, in one transaction: the mutation edits the cached rows and the context to match; the commit step
// runs; only then does the snapshot take the change. On any failure the context is rolled back, the cache dropped
// and the failure thrown unchanged, so the store and the snapshot are as before.
template <typename Mutation> const ActivityRecordingSnapshot& LocalPersistence::changeRecording(Mutation&& mutation) {
    ModelContext& context = m_container->mainContext();
    try {
        StoredRecordingData& data = recordingData();
        const SnapshotUpdate snapshotUpdate = mutation(data, context);
        m_recordingCommit(context);
        update(data, snapshotUpdate);
        return m_snapshot;
    } catch (...) {
        context.rollback();
        // The next use loads the rows afresh and checks the snapshot against them.
        m_recordingData.reset();
        m_activityRecordKeys.clear();
        throw;
    }
}

const ActivityRecordingSnapshot& LocalPersistence::recordingSnapshot() {
    recordingData();
    return m_snapshot;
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
        return SnapshotUpdate{SnapshotUpdate::Kind::rebuild, nullptr, std::nullopt, false};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::updateActivityPreset(const Uuid& id, const std::string& name,
                                                                        const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        const auto preset = presetNamed(data.presets, id);
        preset->setName(name);
        preset->setColorHex(colorHex);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, nullptr, std::nullopt, false};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::renameActivityPreset(const Uuid& id, const std::string& name) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setName(name);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, nullptr, std::nullopt, false};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setColorHex(colorHex);
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, nullptr, std::nullopt, false};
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
        return SnapshotUpdate{SnapshotUpdate::Kind::presets, nullptr, std::nullopt, false};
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
        return SnapshotUpdate{SnapshotUpdate::Kind::rebuild, nullptr, std::nullopt, false};
    });
}

const ActivityRecordingSnapshot&
LocalPersistence::setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID, const CalendarDate& date,
                                     const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        std::string key = StoredActivityRecord::key(activitySeriesID, date);
        auto found = data.records.find(key);
        if (found != data.records.end()) {
            found->second->setCompletionLevelRawValue(std::string(rawValue(level)));
        } else {
            auto record = std::make_shared<StoredActivityRecord>(activitySeriesID, date, level);
            context.insert(record);
            found = data.records.emplace(std::move(key), std::move(record)).first;
        }
        replaceMilestoneRecognition(milestone, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::record, &found->first, found->second->visibleValue(), false};
    });
}

const ActivityRecordingSnapshot&
LocalPersistence::clearActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date,
                                      const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        const auto found = data.records.find(StoredActivityRecord::key(activitySeriesID, date));
        replaceMilestoneRecognition(milestone, context);
        if (found == data.records.end()) {
            return SnapshotUpdate{SnapshotUpdate::Kind::none, nullptr, std::nullopt, false};
        }
        context.deleteObject(found->second);
        // The row stays in the cache until the snapshot no longer refers to its key.
        return SnapshotUpdate{SnapshotUpdate::Kind::record, &found->first, std::nullopt, true};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::clearHistory(const CalendarDate& newTrackingStart) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        for (const auto& preset : data.presets) {
            preset->setTrackingStart(newTrackingStart);
        }
        for (const auto& [key, record] : data.records) {
            context.deleteObject(record);
        }
        for (const auto& series : data.endedSeries) {
            context.deleteObject(series);
        }
        data.records.clear();
        data.endedSeries.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::withoutRecords, nullptr, std::nullopt, false};
    });
}

const ActivityRecordingSnapshot& LocalPersistence::clearAllData() {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        for (const auto& preset : data.presets) {
            context.deleteObject(preset);
        }
        for (const auto& [key, record] : data.records) {
            context.deleteObject(record);
        }
        for (const auto& series : data.endedSeries) {
            context.deleteObject(series);
        }
        data.presets.clear();
        data.records.clear();
        data.endedSeries.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        return SnapshotUpdate{SnapshotUpdate::Kind::withoutRecords, nullptr, std::nullopt, false};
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
