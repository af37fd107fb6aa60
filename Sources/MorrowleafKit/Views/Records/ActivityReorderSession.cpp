/*
 * Holds the source and target of a row drag and decides whether a drop may move the source. Rows
 * report the pointer through hover and leave, which touch the target alone. performDrop does not
 * read that target: it takes the row's identifier as an argument and puts it through accepts
 * again. A source has to be set before a drag is accepted, and both identifiers are cleared after
 * an accepted drop, whether or not the move succeeds.
 */
#include "Views/Records/ActivityReorderSession.h"

#include "Runtime/ApplicationRuntime.h"
#include "Views/Common/RuntimeAction.h"

#include <algorithm>
#include <cmath>

void ActivityReorderSession::setSourceID(const std::optional<Uuid>& id) {
    if (m_sourceID != id) {
        m_sourceID = id;
        Q_EMIT changed();
    }
}

void ActivityReorderSession::setTargetID(const std::optional<Uuid>& id) {
    if (m_targetID != id) {
        m_targetID = id;
        Q_EMIT changed();
    }
}

void ActivityReorderSession::reset() {
    setSourceID(std::nullopt);
    setTargetID(std::nullopt);
}

void ActivityReorderSession::hover(const std::optional<Uuid>& id) {
    const std::optional<Uuid> candidate = id == m_sourceID ? std::nullopt : id;
    setTargetID(candidate);
}

// The identifier is compared first so that a late leave does no harm: if row B has become the
// target before row A reports its leave, B stays.
void ActivityReorderSession::leave(const Uuid& id) {
    if (m_targetID == id) {
        setTargetID(std::nullopt);
    }
}

// A move of 3 across and 3 down measures about 4.24 and starts a drag; 3 across and 2 down
// measures about 3.61 and does not.
bool ActivityReorderSession::startsDrag(QPointF press, QPointF current) {
    return std::hypot(current.x() - press.x(), current.y() - press.y()) >= dragThreshold;
}

namespace {

bool isListed(const ApplicationRuntime& runtime, const Uuid& id) {
    const auto& presets = runtime.activityPresets();
    return std::any_of(presets.begin(), presets.end(),
                       [&](const VisibleActivityPreset& preset) { return preset.id == id; });
}

} // namespace

bool ActivityReorderSession::accepts(const ApplicationRuntime& runtime, const DragInfo& drag,
                                     const std::optional<Uuid>& targetPresetID) const {
    if (runtime.activityPresetEditSession() || !m_sourceID) {
        return false;
    }
    if (drag.sourceSession != this || !drag.offersMove) {
        return false;
    }
    if (!drag.payload || *drag.payload != m_sourceID->uuidString()) {
        return false;
    }
    return isListed(runtime, *m_sourceID) && targetPresetID && isListed(runtime, *targetPresetID);
}

bool ActivityReorderSession::performDrop(ApplicationRuntime& runtime, const DragInfo& drag,
                                         const std::optional<Uuid>& targetPresetID) {
    if (!accepts(runtime, drag, targetPresetID)) {
        return false;
    }
    const Uuid source = *m_sourceID;
    // The row's own activity passes accepts, which checks only that both are listed, so this drop
    // ends here as a success without a move.
    if (source == *targetPresetID) {
        reset();
        return true;
    }
    const auto& presets = runtime.activityPresets();
    const auto target = std::find_if(presets.begin(), presets.end(),
                                     [&](const VisibleActivityPreset& preset) { return preset.id == *targetPresetID; });
    if (target == presets.end()) {
        reset();
        return false;
    }
    // The index counts the list as it stands with the source still in it: in A, B, C, dropping A
    // on C passes 2.
    const auto index = static_cast<std::int64_t>(target - presets.begin());
    // A refused move has already set the runtime's message and toast.
    const bool moved = RuntimeAction::perform([&] { runtime.moveActivityPreset(source, index); });
    reset();
    return moved;
}
