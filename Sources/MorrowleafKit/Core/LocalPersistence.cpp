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

// Puts `record` under `key` in a list sorted by key, replaces what is there, or removes it when absent.
void place(std::vector<std::string>& keys, std::vector<VisibleActivityRecord>& records, const std::string& key,
           const std::optional<VisibleActivityRecord>& record) {
    const auto found = std::lower_bound(keys.begin(), keys.end(), key);
    const auto index = found - keys.begin();
    const bool present = found != keys.end() && *found == key;
    if (record) {
        if (present) {
            records[static_cast<std::size_t>(index)] = *record;
        } else {
            records.insert(records.begin() + index, *record);
            keys.insert(found, key);
        }
    } else if (present) {
        records.erase(records.begin() + index);
        keys.erase(found);
    }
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

// The cached rows and what the snapshot is made of. The record lists hold every visible record sorted by its
// stored key; `activityRecordKeys` are the keys of the snapshot's `activityRecords`, in the same order.
struct LocalPersistence::StoredRecordingData {
    std::vector<std::shared_ptr<StoredActivityPreset>> presets;
    std::unordered_map<std::string, std::shared_ptr<StoredActivityRecord>> records;
    std::vector<std::shared_ptr<StoredEndedActivitySeries>> endedSeries;

    std::vector<std::string> sortedRecordKeys;
    std::vector<VisibleActivityRecord> sortedRecords;
    ActivityRecordingSnapshot snapshot;
    std::vector<std::string> activityRecordKeys;
};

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

std::unique_ptr<LocalPersistence::StoredRecordingData> LocalPersistence::loadRecordingData() {
    ModelContext& context = m_container->mainContext();
    auto data = std::make_unique<StoredRecordingData>();
    data->presets = context.fetch<StoredActivityPreset>(StoredActivityPreset::fetchOrder());
    // The records' fetch order would not show: the snapshot sorts them by key itself.
    const auto records = context.fetch<StoredActivityRecord>();
    data->endedSeries = context.fetch<StoredEndedActivitySeries>(StoredEndedActivitySeries::fetchOrder());

    std::vector<std::pair<std::string, VisibleActivityRecord>> visible;
    visible.reserve(records.size());
    data->records.reserve(records.size());
    for (const auto& record : records) {
        std::string key = record->recordKey();
        if (auto value = record->visibleValue()) {
            visible.emplace_back(key, *value);
        }
        data->records.emplace(std::move(key), record);
    }
    std::stable_sort(visible.begin(), visible.end(),
                     [](const auto& first, const auto& second) { return first.first < second.first; });
    data->sortedRecordKeys.reserve(visible.size());
    data->sortedRecords.reserve(visible.size());
    for (auto& [key, value] : visible) {
        data->sortedRecordKeys.push_back(std::move(key));
        data->sortedRecords.push_back(value);
    }
    rebuildSnapshot(*data);
    return data;
}

LocalPersistence::StoredRecordingData& LocalPersistence::recordingData() {
    if (!m_recordingData) {
        m_recordingData = loadRecordingData();
    }
    return *m_recordingData;
}

void LocalPersistence::rebuildSnapshot(StoredRecordingData& data) {
    auto presets = data.presets;
    std::stable_sort(presets.begin(), presets.end(), precedes<StoredActivityPreset>);
    std::vector<VisibleActivityPreset> visiblePresets;
    for (const auto& preset : presets) {
        if (auto value = preset->visibleValue()) {
            value->order = static_cast<std::int64_t>(visiblePresets.size());
            visiblePresets.push_back(std::move(*value));
        }
    }
    auto endedSeries = data.endedSeries;
    std::stable_sort(endedSeries.begin(), endedSeries.end(), precedes<StoredEndedActivitySeries>);
    std::vector<VisibleEndedActivitySeries> visibleSeries;
    for (const auto& series : endedSeries) {
        if (auto value = series->visibleValue()) {
            visibleSeries.push_back(std::move(*value));
        }
    }

    data.snapshot =
        ActivityRecordingSnapshot::make(std::move(visiblePresets), data.sortedRecords, std::move(visibleSeries));
    data.activityRecordKeys.clear();
    data.activityRecordKeys.reserve(data.snapshot.activityRecords.size());
    for (std::size_t index = 0; index < data.sortedRecords.size(); ++index) {
        const Uuid& series = data.sortedRecords[index].activitySeriesID;
        const bool current =
            std::any_of(data.snapshot.activityPresets.begin(), data.snapshot.activityPresets.end(),
                        [&](const VisibleActivityPreset& preset) { return preset.id == series; });
        if (current) {
            data.activityRecordKeys.push_back(data.sortedRecordKeys[index]);
        }
    }
}

// The row under `key` now reads as `record` (absent: no visible record, or no row). A record of a current
// activity changes one entry of the snapshot in place; one of an ended series changes its history, which is
// rebuilt.
void LocalPersistence::updateRecordSnapshot(StoredRecordingData& data, const std::string& key,
                                            const std::optional<VisibleActivityRecord>& record) {
    const auto found = std::lower_bound(data.sortedRecordKeys.begin(), data.sortedRecordKeys.end(), key);
    std::optional<VisibleActivityRecord> previous;
    if (found != data.sortedRecordKeys.end() && *found == key) {
        previous = data.sortedRecords[static_cast<std::size_t>(found - data.sortedRecordKeys.begin())];
    }
    place(data.sortedRecordKeys, data.sortedRecords, key, record);

    const auto isEnded = [&](const std::optional<VisibleActivityRecord>& value) {
        return value && std::any_of(data.snapshot.endedActivitySeries.begin(), data.snapshot.endedActivitySeries.end(),
                                    [&](const VisibleEndedActivitySeries& series) {
                                        return series.activitySeriesID == value->activitySeriesID;
                                    });
    };
    if (isEnded(previous) || isEnded(record)) {
        rebuildSnapshot(data);
        return;
    }
    const bool current =
        record && std::any_of(data.snapshot.activityPresets.begin(), data.snapshot.activityPresets.end(),
                              [&](const VisibleActivityPreset& preset) { return preset.id == record->activitySeriesID; });
    place(data.activityRecordKeys, data.snapshot.activityRecords, key, current ? record : std::nullopt);
}

// One change, in one transaction: the mutation edits the cached rows and the snapshot in place and the context to
// match; then the commit step runs. On any failure the context is rolled back, the cache dropped, and the
// failure thrown unchanged, so the store and the next snapshot are as before.
template <typename Mutation> ActivityRecordingSnapshot LocalPersistence::changeRecording(Mutation&& mutation) {
    ModelContext& context = m_container->mainContext();
    try {
        StoredRecordingData& data = recordingData();
        mutation(data, context);
        ActivityRecordingSnapshot snapshot = data.snapshot;
        m_recordingCommit(context);
        return snapshot;
    } catch (...) {
        context.rollback();
        m_recordingData.reset();
        throw;
    }
}

ActivityRecordingSnapshot LocalPersistence::recordingSnapshot() {
    return recordingData().snapshot;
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

ActivityRecordingSnapshot LocalPersistence::createActivityPreset(const Uuid& id, const std::string& name,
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
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot LocalPersistence::updateActivityPreset(const Uuid& id, const std::string& name,
                                                                 const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        const auto preset = presetNamed(data.presets, id);
        preset->setName(name);
        preset->setColorHex(colorHex);
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot LocalPersistence::renameActivityPreset(const Uuid& id, const std::string& name) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setName(name);
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot LocalPersistence::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    return changeRecording([&](StoredRecordingData& data, ModelContext&) {
        presetNamed(data.presets, id)->setColorHex(colorHex);
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot LocalPersistence::persistActivityPresetOrder(const std::vector<Uuid>& ids) {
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
            const auto id = Uuid::fromString(preset->identifier());
            const auto position = id ? positions.find(*id) : positions.end();
            if (position != positions.end()) {
                preset->setSortOrder(checkedSum(base, position->second));
            }
        }
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot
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
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot
LocalPersistence::setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID, const CalendarDate& date,
                                     const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        const std::string key = StoredActivityRecord::key(activitySeriesID, date);
        std::shared_ptr<StoredActivityRecord> record;
        if (const auto found = data.records.find(key); found != data.records.end()) {
            record = found->second;
            record->setCompletionLevelRawValue(std::string(rawValue(level)));
        } else {
            record = std::make_shared<StoredActivityRecord>(activitySeriesID, date, level);
            context.insert(record);
            data.records.emplace(key, record);
        }
        replaceMilestoneRecognition(milestone, context);
        updateRecordSnapshot(data, key, record->visibleValue());
    });
}

ActivityRecordingSnapshot
LocalPersistence::clearActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date,
                                      const std::optional<PersistedMilestoneRecognition>& milestone) {
    return changeRecording([&](StoredRecordingData& data, ModelContext& context) {
        const std::string key = StoredActivityRecord::key(activitySeriesID, date);
        if (const auto found = data.records.find(key); found != data.records.end()) {
            context.deleteObject(found->second);
            data.records.erase(found);
            updateRecordSnapshot(data, key, std::nullopt);
        }
        replaceMilestoneRecognition(milestone, context);
    });
}

ActivityRecordingSnapshot LocalPersistence::clearHistory(const CalendarDate& newTrackingStart) {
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
        data.sortedRecordKeys.clear();
        data.sortedRecords.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        rebuildSnapshot(data);
    });
}

ActivityRecordingSnapshot LocalPersistence::clearAllData() {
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
        data.sortedRecordKeys.clear();
        data.sortedRecords.clear();
        replaceMilestoneRecognition(std::nullopt, context);
        rebuildSnapshot(data);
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
