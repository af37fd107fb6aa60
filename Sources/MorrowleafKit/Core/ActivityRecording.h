#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordingSnapshot.h"
#include "Core/CalendarDate.h"
#include "Core/HistoryClearingScope.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/Calendar.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

class LocalPersistence;

// The recording store: every change to activities and records passes through `apply`, which validates it against
// the current snapshot and the given today, has the persistence perform it in one transaction, and announces the
// new snapshot when it differs. The snapshot is the persistence's own, which it updates in place (so nothing large is
// copied per change); changes made on the persistence directly show in it but are announced only by the next
// `apply`. Main thread only.
class ActivityRecording : public QObject {
    Q_OBJECT

public:
    // One kind of change each.
    struct Change {
        // A new activity under an identifier the caller chose.
        struct Create {
            Uuid id;
            std::string name;
            std::string colorHex;
        };
        struct Update {
            Uuid id;
            std::string name;
            std::string colorHex;
        };
        struct Rename {
            Uuid id;
            std::string name;
        };
        struct Recolor {
            Uuid id;
            std::string colorHex;
        };
        // To a position of the resulting list.
        struct Move {
            Uuid id;
            std::int64_t toIndex = 0;
        };
        // No level clears the day's record.
        struct Record {
            Uuid activitySeriesID;
            CalendarDate date;
            std::optional<CompletionLevel> completion;
        };
        // Ends an activity; its records stay as history.
        struct Delete {
            Uuid id;
        };
        struct Clear {
            HistoryClearingScope scope = HistoryClearingScope::history;
        };

        std::variant<Create, Update, Rename, Recolor, Move, Record, Delete, Clear> value;

        static Change create(const Uuid& id, std::string name, std::string colorHex) {
            return {Create{id, std::move(name), std::move(colorHex)}};
        }
        static Change update(const Uuid& id, std::string name, std::string colorHex) {
            return {Update{id, std::move(name), std::move(colorHex)}};
        }
        static Change rename(const Uuid& id, std::string name) { return {Rename{id, std::move(name)}}; }
        static Change recolor(const Uuid& id, std::string colorHex) { return {Recolor{id, std::move(colorHex)}}; }
        static Change move(const Uuid& id, std::int64_t toIndex) { return {Move{id, toIndex}}; }
        static Change record(const Uuid& activitySeriesID, const CalendarDate& date,
                             std::optional<CompletionLevel> completion) {
            return {Record{activitySeriesID, date, completion}};
        }
        // The delete change (`delete` is a keyword).
        static Change remove(const Uuid& id) { return {Delete{id}}; }
        static Change clear(HistoryClearingScope scope) { return {Clear{scope}}; }
    };

    // Loads the first snapshot; a store error propagates. `persistence` must outlive the recording store.
    ActivityRecording(LocalPersistence& persistence, Calendar calendar, QObject* parent = nullptr);
    ~ActivityRecording() override;

    const ActivityRecordingSnapshot& snapshot() const { return *m_snapshot; }

    // Decides the milestone to store with a record or a deletion, from the state the change is applied to.
    // `afterConflict` is true when the change runs again because another connection changed the store.
    using MilestoneDecision = std::function<std::optional<PersistedMilestoneRecognition>(bool afterConflict)>;

    // Validates and performs one change; `on` is the day the caller takes as today. `milestoneRecognition` is stored
    // with a record or a deletion (none removes the stored one); the other kinds ignore it. Refusals are
    // ActivityPresetManagementError or ActivityRecordingError, thrown before anything is written; store errors pass
    // through after the store rolled back. The snapshot changes only on success.
    //
    // When another connection committed since the store was read, the store reads itself afresh, the fresh snapshot
    // is announced and the change runs once more from its validation on, this time holding the store's write lock,
    // so that no other commit can come between; its refusals then come from what the file holds.
    void apply(const Change& change, const CalendarDate& on,
               const std::optional<PersistedMilestoneRecognition>& milestoneRecognition = std::nullopt);
    // The same with the milestone decided afresh each time the change runs; the milestone stored is returned.
    std::optional<PersistedMilestoneRecognition> apply(const Change& change, const CalendarDate& on,
                                                       const MilestoneDecision& decide);

Q_SIGNALS:
    // Only when the new snapshot differs from the old one.
    void snapshotChanged(const ActivityRecordingSnapshot& snapshot);
    // A change failed in the store itself (not a refusal, not another connection's commit): the snapshot announced
    // before shows what the store holds after the failure.
    void storeChangeFailed(const ModelStoreError& error);
    // A change was made and is in the store, but the disk reported an error after its commit (see
    // LocalPersistence::takeDiskErrorAfterChange); the snapshot announced before shows it.
    void storeChangeMadeWithDiskError(const ModelStoreError& error);

private:
    const VisibleActivityPreset& preset(const Uuid& id) const;
    std::string validatedName(std::string_view text, const std::optional<Uuid>& excluding) const;
    std::string validatedColor(std::string_view text, const std::optional<Uuid>& excluding) const;
    bool isRecordable(const CalendarDate& date, const VisibleActivityPreset& preset, const CalendarDate& today) const;
    void perform(const Change& change, const CalendarDate& on,
                 const std::optional<PersistedMilestoneRecognition>& milestoneRecognition);
    void publish();
    void announceDiskErrorAfterChange();

    LocalPersistence& m_persistence;
    Calendar m_calendar;
    const ActivityRecordingSnapshot* m_snapshot;
    // The generation of the snapshot last announced.
    std::uint64_t m_generation;
};
