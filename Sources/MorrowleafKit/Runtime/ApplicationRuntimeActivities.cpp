#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"
#include "Platform/Text.h"

#include <algorithm>

const std::vector<VisibleActivityPreset>& ApplicationRuntime::activityPresets() const {
    return snapshot().activityPresets;
}

void ApplicationRuntime::setActivityPresetEditSession(const std::optional<VisibleActivityPresetEditSession>& session) {
    assign(m_activityPresetEditSession, session, &ApplicationRuntime::activityPresetEditSessionChanged);
}

void ApplicationRuntime::setActivityPresetDeletionConfirmation(
    const std::optional<VisibleActivityPresetDeletionConfirmation>& confirmation) {
    assign(m_activityPresetDeletionConfirmation, confirmation);
}

// A new identifier restarts the view's toast timer, also for a message shown again.
void ApplicationRuntime::renewActivityValidationToastID() {
    assign(m_activityValidationToastID, Uuid::random(), &ApplicationRuntime::activityValidationToastIDChanged);
}

// A refusal becomes the owner's message; any other failure leaves none, clearing an earlier one.
void ApplicationRuntime::setValidationFeedback(const std::optional<ActivityPresetManagementError>& error,
                                               const ActivityValidationOwner& owner) {
    assign(m_activityValidationError, error);
    const auto feedback = error ? std::optional(std::string(error->feedback())) : std::nullopt;
    assign(m_activityValidationFeedback, feedback, &ApplicationRuntime::activityValidationFeedbackChanged);
    setActivityValidationToastMessage(feedback);
    renewActivityValidationToastID();
    assign(m_activityValidationOwner, error ? std::optional(owner) : std::nullopt);
}

void ApplicationRuntime::clearActivityValidationFeedback() {
    assign(m_activityValidationFeedback, std::optional<std::string>(),
           &ApplicationRuntime::activityValidationFeedbackChanged);
    setActivityValidationToastMessage(std::nullopt);
    assign(m_activityValidationError, std::optional<ActivityPresetManagementError>());
    assign(m_activityValidationOwner, std::optional<ActivityValidationOwner>());
    renewActivityValidationToastID();
}

void ApplicationRuntime::clearValidationFeedback(const ActivityValidationOwner& owner) {
    if (m_activityValidationOwner == owner) {
        clearActivityValidationFeedback();
    }
}

// A name message stays while the name field still holds the refused text.
void ApplicationRuntime::clearValidationFeedbackAfterUnrelatedAction(const ActivityValidationOwner& owner) {
    if (m_activityValidationOwner != owner || !m_activityValidationError) {
        return;
    }
    const auto refusal = m_activityValidationError->errorCase();
    if (refusal != ActivityPresetManagementError::Case::nameRequired &&
        refusal != ActivityPresetManagementError::Case::duplicateName) {
        clearActivityValidationFeedback();
    }
}

void ApplicationRuntime::applyActivityPresetChange(const ActivityRecording::Change& change,
                                                   const ActivityValidationOwner& owner) {
    try {
        m_recording->apply(change, today());
    } catch (const ActivityPresetManagementError& error) {
        setValidationFeedback(error, owner);
        throw;
    } catch (...) {
        setValidationFeedback(std::nullopt, owner);
        throw;
    }
}

void ApplicationRuntime::beginActivityPresetCreation() {
    if (m_selectedPage != PrimaryPage::activity || m_activityPresetEditSession) {
        return;
    }
    clearActivityValidationFeedback();
    setActivityPresetEditSession(VisibleActivityPresetEditSession{
        Uuid::random(), std::nullopt, "", ActivityPresetPalette::proposedColorHex(activityPresets())});
}

void ApplicationRuntime::beginActivityPresetEditing(const Uuid& id) {
    if (m_selectedPage != PrimaryPage::activity || m_activityPresetEditSession) {
        return;
    }
    const auto& presets = activityPresets();
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const VisibleActivityPreset& preset) { return preset.id == id; });
    if (found == presets.end()) {
        return;
    }
    const VisibleActivityPresetEditSession session{found->id, found->id, found->name, found->colorHex};
    clearActivityValidationFeedback();
    setActivityPresetEditSession(session);
}

void ApplicationRuntime::updateActivityPresetEditName(const std::string& name) {
    if (auto session = m_activityPresetEditSession) {
        session->name = name;
        setActivityPresetEditSession(session);
    }
}

void ApplicationRuntime::updateActivityPresetEditColor(const std::string& colorHex) {
    if (auto session = m_activityPresetEditSession) {
        session->colorHex = colorHex;
        setActivityPresetEditSession(session);
    }
}

Uuid ApplicationRuntime::submitActivityPresetEdit() {
    if (!m_activityPresetEditSession) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    const VisibleActivityPresetEditSession session = *m_activityPresetEditSession;
    const auto owner = session.activitySeriesID ? ActivityValidationOwner::preset(*session.activitySeriesID)
                                                : ActivityValidationOwner::creation();
    applyActivityPresetChange(
        session.activitySeriesID
            ? ActivityRecording::Change::update(*session.activitySeriesID, session.name, session.colorHex)
            : ActivityRecording::Change::create(session.id, session.name, session.colorHex),
        owner);
    clearValidationFeedback(owner);
    setActivityPresetEditSession(std::nullopt);
    return session.id;
}

void ApplicationRuntime::deleteActivityPresetEditSession() {
    if (!m_activityPresetEditSession) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    if (const auto id = m_activityPresetEditSession->activitySeriesID) {
        requestActivityPresetDeletion(*id);
        return;
    }
    setActivityPresetEditSession(std::nullopt);
    clearValidationFeedback(ActivityValidationOwner::creation());
}

void ApplicationRuntime::finishActivityPresetEditFromOutside() {
    if (!m_activityPresetEditSession) {
        return;
    }
    if (m_activityPresetEditSession->isNew() &&
        Text::trimmingWhitespaceAndNewlines(m_activityPresetEditSession->name).empty()) {
        setActivityPresetEditSession(std::nullopt);
        clearValidationFeedback(ActivityValidationOwner::creation());
        return;
    }
    try {
        submitActivityPresetEdit();
    } catch (const std::exception&) {
        // The message the failed submit set is what the person sees; the editor stays open.
    }
}

Uuid ApplicationRuntime::createActivityPreset(const std::string& name, const std::string& colorHex) {
    const Uuid id = Uuid::random();
    applyActivityPresetChange(ActivityRecording::Change::create(id, name, colorHex),
                              ActivityValidationOwner::creation());
    clearValidationFeedback(ActivityValidationOwner::creation());
    return id;
}

void ApplicationRuntime::renameActivityPreset(const Uuid& id, const std::string& name) {
    applyActivityPresetChange(ActivityRecording::Change::rename(id, name), ActivityValidationOwner::preset(id));
    clearValidationFeedback(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::recolorActivityPreset(const Uuid& id, const std::string& colorHex) {
    applyActivityPresetChange(ActivityRecording::Change::recolor(id, colorHex), ActivityValidationOwner::preset(id));
    clearValidationFeedbackAfterUnrelatedAction(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::moveActivityPreset(const Uuid& id, std::int64_t toIndex) {
    applyActivityPresetChange(ActivityRecording::Change::move(id, toIndex), ActivityValidationOwner::preset(id));
    clearValidationFeedbackAfterUnrelatedAction(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::requestActivityPresetDeletion(const Uuid& id) {
    const auto& presets = activityPresets();
    const auto found = std::find_if(presets.begin(), presets.end(),
                                    [&](const VisibleActivityPreset& preset) { return preset.id == id; });
    if (found == presets.end()) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    setActivityPresetDeletionConfirmation(
        VisibleActivityPresetDeletionConfirmation{found->id, found->name, activityDeletionMessage});
}

void ApplicationRuntime::confirmActivityPresetDeletion() {
    if (!m_activityPresetDeletionConfirmation) {
        throw ActivityPresetManagementError::presetNotFound();
    }
    const Uuid id = m_activityPresetDeletionConfirmation->activitySeriesID;
    const auto sample = m_dateFreshness->sample();
    // The records stay as history, so the recorded-day total does not change.
    const auto milestone =
        m_recording->apply(ActivityRecording::Change::remove(id), sample.calendarDate, [&](bool afterConflict) {
            if (afterConflict) {
                reloadPersistedMilestoneRecognition();
            }
            return retainedMilestoneRecognition(recordingDayTotal(), sample.instant);
        });
    setPersistedMilestoneRecognition(milestone);
    setActivityPresetDeletionConfirmation(std::nullopt);
    if (m_activityPresetEditSession && m_activityPresetEditSession->activitySeriesID == id) {
        setActivityPresetEditSession(std::nullopt);
    }
    clearValidationFeedback(ActivityValidationOwner::preset(id));
}

void ApplicationRuntime::cancelActivityPresetDeletion() {
    setActivityPresetDeletionConfirmation(std::nullopt);
}

void ApplicationRuntime::showActivityPresetsFromDateInspector() {
    setSelectedCalendarDate(std::nullopt);
    setSelectedPage(PrimaryPage::activity);
}
