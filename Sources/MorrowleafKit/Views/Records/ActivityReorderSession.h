#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Core/ActivityPreset.h"
#include "Platform/Uuid.h"

#include <QPointF>
#include <optional>
#include <string>

class ApplicationRuntime;

// The drag state one activity list shares between its rows: which activity is being dragged and which row is the
// current drop target. Each notifies only when it changes. Main thread only.
class ActivityReorderSession : public QObject {
    Q_OBJECT

public:
    // The private drag type; its payload is the dragged activity's upper-case identifier text.
    static constexpr const char* pasteboardType = "com.morrowleaf.activity-reorder";
    // How far the pointer travels, in points, before a press becomes a drag.
    static constexpr double dragThreshold = 4;

    explicit ActivityReorderSession(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<Uuid>& sourceID() const { return m_sourceID; }
    const std::optional<Uuid>& targetID() const { return m_targetID; }
    void setSourceID(const std::optional<Uuid>& id);
    void setTargetID(const std::optional<Uuid>& id);
    // Both absent, the source first.
    void reset();

    // The row under the drag: never the dragged activity's own row.
    void hover(const std::optional<Uuid>& id);
    // The drag left a row: it is the target no longer.
    void leave(const Uuid& id);

    // Whether a press at `press` that has moved to `current` starts a drag: at the threshold or beyond, measured
    // straight.
    static bool startsDrag(QPointF press, QPointF current);

    // What a row knows of a drag over it.
    struct DragInfo {
        // The session of the row the drag started from; none for a drag from elsewhere.
        const ActivityReorderSession* sourceSession = nullptr;
        bool offersMove = false;
        // The text under the private type, when the drag carries one.
        std::optional<std::string> payload;
    };

    // Whether the row of `targetPresetID` takes this drag: no activity being edited, a drag from this very list that
    // offers a move and carries the dragged identifier, and both activities still listed.
    bool accepts(const ApplicationRuntime& runtime, const DragInfo& drag,
                 const std::optional<Uuid>& targetPresetID) const;
    // Drops on that row: the dragged activity takes the row's place (its index before the move). Dropping on its
    // own row moves nothing. The session is idle afterwards; false when nothing was moved that should have been.
    bool performDrop(ApplicationRuntime& runtime, const DragInfo& drag, const std::optional<Uuid>& targetPresetID);

Q_SIGNALS:
    void changed();

private:
    std::optional<Uuid> m_sourceID;
    std::optional<Uuid> m_targetID;
};
