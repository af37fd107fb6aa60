/*
 * Runs each change through the same path: the milestone is decided, `perform` validates the change
 * against the snapshot and calls the persistence, and `publish` announces the result. A conflict
 * with another connection sends the change down that path a second time under the write lock. The
 * snapshot belongs to the persistence and is read through a pointer, so validation after a refresh
 * sees the new rows without any reloading here. `m_generation` remembers what was last announced,
 * which makes repeated calls of `publish` harmless. Snapshot signals go out before error signals,
 * so a directly connected listener to an error already has the matching state.
 */
#include "Core/ActivityRecording.h"

#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Platform/Text.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Joins the lambdas into one callable for std::visit, which picks the overload by the kind of
// change held. A kind added to the variant without a handler in `perform` does not compile.
template <typename... Handlers> struct Overloaded : Handlers... { using Handlers::operator()...; };
template <typename... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

// The starting generation counts as already announced, so the first snapshot sends no signal;
// callers read it through `snapshot()`.
ActivityRecording::ActivityRecording(LocalPersistence& persistence, Calendar calendar, QObject* parent)
    : QObject(parent), m_persistence(persistence), m_calendar(std::move(calendar)),
      m_snapshot(&persistence.recordingSnapshot()), m_generation(persistence.snapshotGeneration()) {}

ActivityRecording::~ActivityRecording() = default;

// The same milestone is used on both tries, even if the second meets different rows. A milestone
// that depends on the snapshot needs the overload taking a decision.
void ActivityRecording::apply(const Change& change, const CalendarDate& on,
                              const std::optional<PersistedMilestoneRecognition>& milestoneRecognition) {
    apply(change, on, [&](bool) { return milestoneRecognition; });
}

// Makes at most two tries. A refusal on the first leaves at once, as only store errors are caught
// there; changedElsewhere falls out of the catch block into the second try, and other store errors
// are announced and rethrown. The value returned is what `decide` gave, also for kinds of change
// that ignore it.
std::optional<PersistedMilestoneRecognition> ActivityRecording::apply(const Change& change, const CalendarDate& on,
                                                                      const MilestoneDecision& decide) {
    // First without the write lock: another connection's commit is rare, and then the store refuses this one.
    try {
        // Runs before the validation in `perform`, so `decide` may be asked about a change that is
        // then refused, such as one for an unknown activity.
        auto milestone = decide(false);
        perform(change, on, milestone);
        publish();
        announceDiskErrorAfterChange();
        return milestone;
    } catch (const ModelStoreError& error) {
        // The store has read itself afresh: whoever shows the snapshot sees what it now holds.
        publish();
        if (error.errorCase() != ModelStoreError::Case::changedElsewhere) {
            Q_EMIT storeChangeFailed(error);
            throw;
        }
    }
    // Again under the write lock, from the validation on: retrying without it could lose to the other writer for as
    // long as it keeps writing.
    try {
        auto milestone = m_persistence.exclusively([&] {
            // The rows may have been read afresh on taking the lock: the decision reads what was published.
            publish();
            auto decided = decide(true);
            perform(change, on, decided);
            return decided;
        });
        publish();
        announceDiskErrorAfterChange();
        // There is no third try: here changedElsewhere too is announced as a failure and rethrown.
        return milestone;
    } catch (const ModelStoreError& error) {
        publish();
        Q_EMIT storeChangeFailed(error);
        throw;
    } catch (...) {
        publish();
        throw;
    }
}

// Each handler finishes its checks before its one call to the persistence, so a refusal leaves the
// store untouched. Only records and deletions pass the milestone on.
void ActivityRecording::perform(const Change& change, const CalendarDate& on,
                                const std::optional<PersistedMilestoneRecognition>& milestoneRecognition) {
    std::visit(
        Overloaded{
            [&](const Change::Create& create) {
                const std::string name = validatedName(create.name, std::nullopt);
                const std::string colorHex = validatedColor(create.colorHex, std::nullopt);
                // The count is taken before the activity is added: with three current activities,
                // 3 is passed.
                m_persistence.createActivityPreset(create.id, name, colorHex,
                                                   static_cast<std::int64_t>(m_snapshot->activityPresets.size()), on);
            },
            [&](const Change::Update& update) {
                // Called only for its exception: an unknown identifier is refused before the name
                // and colour are looked at.
                preset(update.id);
                const std::string name = validatedName(update.name, update.id);
                const std::string colorHex = validatedColor(update.colorHex, update.id);
                m_persistence.updateActivityPreset(update.id, name, colorHex);
            },
            [&](const Change::Rename& rename) {
                preset(rename.id);
                const std::string name = validatedName(rename.name, rename.id);
                m_persistence.renameActivityPreset(rename.id, name);
            },
            [&](const Change::Recolor& recolor) {
                preset(recolor.id);
                const std::string colorHex = validatedColor(recolor.colorHex, recolor.id);
                m_persistence.recolorActivityPreset(recolor.id, colorHex);
            },
            [&](const Change::Move& move) {
                const auto& presets = m_snapshot->activityPresets;
                const auto found = std::find_if(presets.begin(), presets.end(),
                                                [&](const VisibleActivityPreset& item) { return item.id == move.id; });
                if (found == presets.end()) {
                    throw ActivityPresetManagementError::presetNotFound();
                }
                // Valid targets run from 0 to size - 1, since the moved activity is part of the
                // resulting list. The size is cast to signed so that the comparison stays a signed
                // one.
                if (move.toIndex < 0 || move.toIndex >= static_cast<std::int64_t>(presets.size())) {
                    throw ActivityPresetManagementError::invalidOrder();
                }
                const auto position = found - presets.begin();
                // Already in place: nothing is written.
                if (move.toIndex == position) {
                    return;
                }
                std::vector<Uuid> ids;
                for (const auto& item : presets) {
                    if (item.id != move.id) {
                        ids.push_back(item.id);
                    }
                }
                // The moved activity was left out above, so the index needs no correction for
                // direction: moving A to 2 in A, B, C, D inserts it into B, C, D and gives B, C,
                // A, D. The largest index allowed equals the shortened list's size, which appends.
                ids.insert(ids.begin() + move.toIndex, move.id);
                m_persistence.persistActivityPresetOrder(ids);
            },
            [&](const Change::Record& record) {
                const auto& presets = m_snapshot->activityPresets;
                const auto found = std::find_if(presets.begin(), presets.end(), [&](const VisibleActivityPreset& item) {
                    return item.id == record.activitySeriesID;
                });
                if (found == presets.end()) {
                    throw ActivityRecordingError::activityPresetNotFound();
                }
                // Applies to clearing a day as well as to setting a level.
                if (!isRecordable(record.date, *found, on)) {
                    throw ActivityRecordingError::dateNotRecordable();
                }
                if (record.completion) {
                    m_persistence.setCompletionLevel(*record.completion, record.activitySeriesID, record.date,
                                                     milestoneRecognition);
                } else {
                    m_persistence.clearActivityRecord(record.activitySeriesID, record.date, milestoneRecognition);
                }
            },
            [&](const Change::Delete& remove) {
                // A reference into the snapshot, which the persistence updates in place: do not
                // use it after the deletion.
                const VisibleActivityPreset& found = preset(remove.id);
                m_persistence.deleteActivityPreset(remove.id, found.order, on, milestoneRecognition);
            },
            [&](const Change::Clear& clear) {
                if (clear.scope == HistoryClearingScope::history) {
                    m_persistence.clearHistory(on);
                } else {
                    m_persistence.clearAllData();
                }
            },
        },
        change.value);
}

// The reference points into the snapshot's vector and holds only until that list changes.
const VisibleActivityPreset& ActivityRecording::preset(const Uuid& id) const {
    for (const auto& item : m_snapshot->activityPresets) {
        if (item.id == id) {
            return item;
        }
    }
    throw ActivityPresetManagementError::presetNotFound();
}

// Names clash after trimming and case folding, among current activities only: a deleted one's name is free.
std::string ActivityRecording::validatedName(std::string_view text, const std::optional<Uuid>& excluding) const {
    // The normalised text is what is returned for storing, its case kept; the lowercased copy
    // serves the comparison only.
    std::string name = ActivityPresetValue::normalizedName(text);
    const std::string folded = Text::lowercased(name);
    for (const auto& item : m_snapshot->activityPresets) {
        // An activity does not clash with itself, so "Run" can become "RUN" unless another
        // activity has that name.
        if (excluding && item.id == *excluding) {
            continue;
        }
        if (Text::canonicallyEqual(Text::lowercased(item.name), folded)) {
            throw ActivityPresetManagementError::duplicateName();
        }
    }
    return name;
}

// Colours clash only when their normalised texts are identical, among current activities only.
std::string ActivityRecording::validatedColor(std::string_view text, const std::optional<Uuid>& excluding) const {
    std::string colorHex = ActivityPresetValue::normalizedColorHex(text);
    for (const auto& item : m_snapshot->activityPresets) {
        // Lets an update keep the activity's own colour.
        if (excluding && item.id == *excluding) {
            continue;
        }
        if (item.colorHex == colorHex) {
            throw ActivityPresetManagementError::duplicateColor();
        }
    }
    return colorHex;
}

// From the tracking start to today, both included; a day the calendar cannot place is never recordable.
bool ActivityRecording::isRecordable(const CalendarDate& date, const VisibleActivityPreset& preset,
                                     const CalendarDate& today) const {
    // Both comparisons have `date` on the left, so a later date is positive. With a start on 3
    // March and today 10 March, the 3rd gives 0 and the 10th gives 0 against today, and both pass;
    // the 2nd and the 11th fail.
    const auto sinceStart = date.comparison(preset.trackingStart, m_calendar);
    const auto untilToday = date.comparison(today, m_calendar);
    return sinceStart && untilToday && *sinceStart >= 0 && *untilToday <= 0;
}

// Announces the snapshot when its content changed since it was last announced.
void ActivityRecording::publish() {
    if (m_persistence.snapshotGeneration() == m_generation) {
        return;
    }
    // Stored before the signal, so that a slot calling `apply` does not cause the same generation
    // to be announced again.
    m_generation = m_persistence.snapshotGeneration();
    Q_EMIT snapshotChanged(*m_snapshot);
}

// After the store's commit point a failure is no lost change: the change is announced as made, with the disk's error.
void ActivityRecording::announceDiskErrorAfterChange() {
    if (const std::optional<ModelStoreError> error = m_persistence.takeDiskErrorAfterChange()) {
        Q_EMIT storeChangeMadeWithDiskError(*error);
    }
}
