#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"

void ApplicationRuntime::setSettingsPresented(bool presented) {
    assign(m_isSettingsPresented, presented);
}

void ApplicationRuntime::showSettings() {
    if (!m_activityPresetEditSession) {
        setSettingsPresented(true);
    }
}

void ApplicationRuntime::dismissSettings() {
    setSettingsPresented(false);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::dismissTopSettingsLayer() {
    if (m_isHistoryClearingConfirmationPresented) {
        setHistoryClearingConfirmationPresented(false);
    } else {
        dismissSettings();
    }
}

void ApplicationRuntime::requestHistoryClearing(HistoryClearingScope scope) {
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingScope(scope);
    setHistoryClearingConfirmationPresented(true);
}

void ApplicationRuntime::cancelHistoryClearing() {
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::confirmHistoryClearing() {
    if (m_historyClearingScope == HistoryClearingScope::all) {
        clearAllData();
    } else {
        clearHistory();
    }
}

// Settings stay open with the failure text.
void ApplicationRuntime::failHistoryClearing() {
    setHistoryClearingFailureFeedback(historyClearingFailureText);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::clearHistory() {
    if (!m_isHistoryClearingConfirmationPresented) {
        throw HistoryClearingError::confirmationNotPresented();
    }
    try {
        m_recording->apply(ActivityRecording::Change::clear(HistoryClearingScope::history), today());
    } catch (...) {
        failHistoryClearing();
        throw;
    }
    setPersistedMilestoneRecognition(std::nullopt);
    setSettingsPresented(false);
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingConfirmationPresented(false);
}

void ApplicationRuntime::clearAllData() {
    if (!m_isHistoryClearingConfirmationPresented) {
        throw HistoryClearingError::confirmationNotPresented();
    }
    const CalendarDate currentDay = today();
    try {
        m_recording->apply(ActivityRecording::Change::clear(HistoryClearingScope::all), currentDay);
    } catch (...) {
        failHistoryClearing();
        throw;
    }
    // The scope, the milestone banner's failure text, the share preview and telemetry stay as they are.
    setActivityPresetEditSession(std::nullopt);
    setPersistedMilestoneRecognition(std::nullopt);
    setSelectedPage(PrimaryPage::calendar);
    setSelectedMonth(currentDay.yearMonth());
    setStatisticsPresented(false);
    setStatisticsOrigin(std::nullopt);
    setSelectedStatisticsMode(StatisticsMode::monthly);
    setSelectedStatisticsMonth(currentDay.yearMonth());
    setStatisticsPickerPresented(false);
    resetStatisticsPickerPosition();
    setSelectedCalendarDate(std::nullopt);
    setSettingsPresented(false);
    setActivityPresetDeletionConfirmation(std::nullopt);
    clearActivityValidationFeedback();
    setHistoryClearingFailureFeedback(std::nullopt);
    setHistoryClearingConfirmationPresented(false);
}
