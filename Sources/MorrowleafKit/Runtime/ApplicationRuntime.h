#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/ActivityPreset.h"
#include "Core/ActivityRecord.h"
#include "Core/ActivityRecording.h"
#include "Core/ActivityRecordingError.h"
#include "Core/ActivitySeriesHistory.h"
#include "Core/ApplicationBundleMetadata.h"
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarDate.h"
#include "Core/CalendarDateFreshness.h"
#include "Core/HistoryClearingScope.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/Instant.h"
#include "Platform/ModelStore.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "Presentation/Records/ApplicationText.h"
#include "Presentation/Records/RecordingSnapshotIndex.h"
#include "Presentation/Sharing/ShareMonthImage.h"
#include "Presentation/Sharing/SharePreview.h"
#include "Presentation/Sharing/VisibleElementSize.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Presentation/Statistics/StatisticsPresentation.h"
#include "Presentation/Statistics/StatisticsValues.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/HistoryClearingError.h"
#include "Runtime/PrimaryPage.h"
#include "Telemetry/ProductTelemetry.h"
#include "Telemetry/ProductTelemetryAdapter.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class LocalPersistence;

// The one observable object of the application: it owns the configuration, the store, the recording store, today
// tracking and the share preview, holds all interface state and performs every user action. Views read its
// properties, follow its signals and call its actions; nothing else changes its state.
//
// Every observed value notifies through `stateChanged`, after its own signal where a view follows it alone, only when
// a new value differs from the old one (the share preview's state and export failure, forwarded as they come, notify
// on every assignment). Every reading of the current instant asks the clock afresh. Main thread only.
class ApplicationRuntime : public QObject {
    Q_OBJECT

public:
    // What the program hands in, and what only tests supply. The program fills the save panel step alone, so
    // telemetry stays dormant in every run: nothing fills the first three. A disclosure makes the choice due
    // (participation starts undecided); the person's join and decline take it from there. The identifier stands for
    // one kept from an earlier participation, the only way to a failed join that asks for consent again. The share
    // steps replace the preview's default rendering, writing, save panel and the wait before a failure message
    // goes; without a panel every save answers cancelled.
    struct Dependencies {
        std::optional<ProductTelemetryDisclosure> productTelemetryDisclosure;
        std::shared_ptr<ProductTelemetryAdapter> productTelemetryAdapter;
        std::optional<std::string> telemetryIdentifier;
        SharePreview::RenderStep shareImageRender;
        SharePreview::WriteStep shareImageWrite;
        SharePreview::DestinationStep shareImageDestination;
        SharePreview::SleepStep shareImageFailureSleep;
    };

    // The clock reads `currentInstantProvider` when given, else the configuration's fixed current instant, else
    // the system time, afresh at every use. Errors of the store, the calendar migration and the screenshot data pass
    // through unchanged; no runtime is made then.
    explicit ApplicationRuntime(ApplicationConfiguration configuration,
                                std::function<Instant()> currentInstantProvider = nullptr,
                                bool septemberScreenshot = false, Dependencies dependencies = {},
                                QObject* parent = nullptr);
    ApplicationRuntime(ApplicationConfiguration configuration, CalendarDateClock calendarDateClock,
                       bool septemberScreenshot, Dependencies dependencies = {}, QObject* parent = nullptr);
    ~ApplicationRuntime() override;

    // ---- Construction and state -----------------------------------------------------------------------------

    const ApplicationConfiguration& configuration() const { return m_configuration; }
    const ApplicationBundleMetadata& applicationMetadata() const { return m_applicationMetadata; }
    // The container of the store in use (the screenshot copy's in screenshot mode).
    ModelContainer& modelContainer();
    SharePreview& sharePreview() { return *m_sharePreview; }
    const SharePreview& sharePreview() const { return *m_sharePreview; }
    // Read-only views of what the runtime owns; every change goes through the runtime's actions.
    const ActivityRecording& recording() const { return *m_recording; }
    const CalendarDateFreshness& dateFreshness() const { return *m_dateFreshness; }
    const std::string& localStorageIdentity() const { return m_localStorageIdentity; }
    const ProductTelemetryAdapter* productTelemetryAdapter() const { return m_productTelemetryAdapter.get(); }

    PrimaryPage selectedPage() const { return m_selectedPage; }
    void setSelectedPage(PrimaryPage page);
    const YearMonth& selectedMonth() const { return m_selectedMonth; }
    void setSelectedMonth(const YearMonth& month);
    const std::optional<CalendarDate>& selectedCalendarDate() const { return m_selectedCalendarDate; }
    void setSelectedCalendarDate(const std::optional<CalendarDate>& date);

    bool isStatisticsPresented() const { return m_isStatisticsPresented; }
    const std::optional<PrimaryPage>& statisticsOrigin() const { return m_statisticsOrigin; }
    StatisticsMode selectedStatisticsMode() const { return m_selectedStatisticsMode; }
    const YearMonth& selectedStatisticsMonth() const { return m_selectedStatisticsMonth; }
    bool isStatisticsPickerPresented() const { return m_isStatisticsPickerPresented; }
    void setStatisticsPickerPresented(bool presented);
    StatisticsPickerMode statisticsPickerMode() const { return m_statisticsPickerMode; }
    std::int64_t statisticsPickerDisplayedYear() const { return m_statisticsPickerDisplayedYear; }
    std::int64_t statisticsPickerYearBlockStart() const { return m_statisticsPickerYearBlockStart; }

    bool isSettingsPresented() const { return m_isSettingsPresented; }
    const std::optional<VisibleActivityPresetEditSession>& activityPresetEditSession() const {
        return m_activityPresetEditSession;
    }
    const std::optional<VisibleActivityPresetDeletionConfirmation>& activityPresetDeletionConfirmation() const {
        return m_activityPresetDeletionConfirmation;
    }
    bool isHistoryClearingConfirmationPresented() const { return m_isHistoryClearingConfirmationPresented; }
    void setHistoryClearingConfirmationPresented(bool presented);
    HistoryClearingScope historyClearingScope() const { return m_historyClearingScope; }
    void setHistoryClearingScope(HistoryClearingScope scope);
    const std::optional<std::string>& historyClearingFailureFeedback() const {
        return m_historyClearingFailureFeedback;
    }
    void setHistoryClearingFailureFeedback(const std::optional<std::string>& feedback);

    const std::optional<std::string>& activityValidationFeedback() const { return m_activityValidationFeedback; }
    const std::optional<std::string>& activityValidationToastMessage() const {
        return m_activityValidationToastMessage;
    }
    void setActivityValidationToastMessage(const std::optional<std::string>& message);
    const Uuid& activityValidationToastID() const { return m_activityValidationToastID; }

    const std::optional<std::string>& milestoneBannerFailureFeedback() const {
        return m_milestoneBannerFailureFeedback;
    }

    ProductTelemetryParticipation productTelemetryParticipation() const { return m_productTelemetryParticipation; }
    const std::optional<ProductTelemetryDisclosure>& productTelemetryDisclosure() const {
        return m_productTelemetryDisclosure;
    }
    const std::optional<std::string>& telemetryIdentifier() const { return m_telemetryIdentifier; }
    const std::optional<std::string>& productTelemetryChoiceFailureFeedback() const {
        return m_productTelemetryChoiceFailureFeedback;
    }
    // Why the last change could not be saved, when the store itself failed (its file went away, another program kept
    // it busy, the disk is full, a write failed); or that it was saved, though the disk reported an error once it was
    // in the file. The window shows it as an alert, titled `storeFailureTitle`. What the window shows besides is what
    // the store then holds.
    const std::optional<std::string>& storeFailureFeedback() const { return m_storeFailureFeedback; }
    const std::string& storeFailureTitle() const { return m_storeFailureTitle; }
    // The same as drawn: the paths in it set apart in their own direction.
    const std::optional<std::string>& storeFailureDrawnFeedback() const { return m_storeFailureDrawnFeedback; }
    void dismissStoreFailure();

    // The clock's current instant, read afresh.
    Instant currentInstant() const;
    // The recording store's current lists. Copy what must outlive the next change.
    const ActivityRecordList& activityRecords() const;
    const std::vector<VisibleEndedActivitySeries>& endedActivitySeries() const;
    const std::vector<VisibleHistorySnapshot>& historySnapshots() const;
    // The share preview's month while it is preparing, ready or failed.
    std::optional<VisibleShareMonth> sharedMonth() const;
    std::optional<std::string> shareImageFailureFeedback() const;
    // The rendered image while the preview is ready.
    std::optional<QByteArray> shareImagePNGData() const;
    std::optional<VisibleElementSize> shareImagePixelSize() const;
    std::optional<std::string> savedSharePNGFileName() const;

    // The application became active: re-resolve today and refresh the milestone.
    void applicationDidBecomeActive();
    // Re-resolves today when it follows the clock (the machine woke, the clock or the time zone changed), publishing
    // a new day, and restarts the end-of-day wait from now.
    void refreshToday();

    // ---- Pages and months -----------------------------------------------------------------------------------

    // Gregorian years of today less 49 to plus 50, both included.
    GregorianYearRange supportedGregorianYearRange() const;
    bool canShowPreviousMonth() const;
    bool canShowNextMonth() const;
    // The title of the shown month.
    std::string monthTitle() const;
    // What fills the window: the consent prompt, "Settings", "Statistics" or the selected page's label.
    std::string presentedMainContent() const;

    // Ignored while an activity is being edited; the activities page closes the date inspector.
    void select(PrimaryPage page);
    // Throw CalendarNavigationError.invalidMonth when the month cannot be shown (with the shown month when there is
    // no adjacent month at all). Ignored while a date is selected.
    void showPreviousMonth();
    void showNextMonth();
    // The month of today; ignored while a date is selected.
    void showToday();
    void selectCalendarMonth(const YearMonth& month);

    // ---- Month grid and calendar texts ----------------------------------------------------------------------

    // The 42-day grid of the shown month with the lines of every record of its days.
    VisibleCalendarMonth calendarMonth() const;
    // The same grid with each day as its cell presents it (`VisibleCalendarDay::presented`).
    VisibleCalendarMonth presentedCalendarMonth(bool isFullScreen) const;
    std::string localizedMonthTitle(const YearMonth& month) const;
    std::string localizedDateTitle(const CalendarDate& date) const;
    std::optional<YearMonth> calendarSelectorYearMonth(const YearMonth& month) const;
    std::vector<CalendarYearChoice> recentYearChoices() const;
    std::vector<CalendarMonthChoice> calendarMonthChoices(const CalendarYearChoice& yearChoice) const;
    const CalendarMonthPresentation& monthPresentation() const { return *m_monthPresentation; }

    // ---- Date inspector and day recording -------------------------------------------------------------------

    // Throws dateNotVisible for a date outside the shown grid. A day of a neighbouring month only shows that month;
    // a later day than today, or any day while an inspector is open, does nothing.
    void activateCalendarDate(const CalendarDate& date);
    void closeDateInspector();
    // Rebuilt from the snapshot on every read; absent while no date is selected.
    std::optional<VisibleDateInspector> dateInspector() const;
    // Record or clear one activity on the inspected day. Throw ActivityRecordingError (dateInspectorNotOpen without
    // an inspected day; the recording store's refusals) or a store error; nothing changes then.
    void setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID);
    void clearActivityRecord(const Uuid& activitySeriesID);
    // Distinct days with a record of a current activity or of a deleted activity's history.
    std::int64_t recordingDayTotal() const;

    // ---- Milestones -----------------------------------------------------------------------------------------

    static inline const std::string milestoneShareActionLabel{AccessibilityLabels::shareYourProgress};
    static inline const std::string milestoneCloseActionLabel{AccessibilityLabels::closeMilestoneBanner};
    static inline const std::string milestoneBannerFailureText =
        "Unable to update the milestone banner. Please try again.";

    // Absent with milestone titles off, and whenever the stored recognition is not visible at `instant`.
    std::optional<VisibleMilestoneRecognition> milestoneRecognition(Instant instant) const;
    // Removes a recognition that is no longer visible (store failures ignored) and then closes an open preview.
    void refreshMilestoneRecognition(std::optional<Instant> instant = std::nullopt);
    // While the visible recognition's banner is not handled.
    std::optional<VisibleMilestoneBanner> milestoneBanner(Instant instant) const;
    // Marks the banner handled; a store error reaches the caller and the banner stays.
    void closeMilestoneBanner();
    // Opens the month image of the shown month and, once it is ready, marks the banner handled. Throws the preview's
    // ShareMonthImageError, or MilestoneBannerHandlingError (after closing the preview) when the mark is not stored.
    Task<void> showMilestoneShareImagePreview();
    void presentMilestoneBannerFailure();
    void dismissMilestoneBannerFailure();

    // ---- Activity editing -----------------------------------------------------------------------------------

    static inline const std::string activityDeletionMessage =
        "Existing records will be preserved as read-only history. No records will be deleted.";

    // The current activities in list order.
    const std::vector<VisibleActivityPreset>& activityPresets() const;
    bool isActivityPresetEditing() const { return m_activityPresetEditSession.has_value(); }

    // Both open the one inline editor, only on the activities page and while none is open; they clear any message.
    // A new activity is offered the first palette colour no activity wears.
    void beginActivityPresetCreation();
    // Nothing for an identifier no current activity has.
    void beginActivityPresetEditing(const Uuid& id);
    // Replace one field of the open editor as typed; nothing without an editor.
    void updateActivityPresetEditName(const std::string& name);
    void updateActivityPresetEditColor(const std::string& colorHex);
    // Creates or updates the activity from the editor, closes it and returns the editor's identifier. A refusal
    // (ActivityPresetManagementError) becomes the editor's message and toast and is thrown, the editor staying
    // open; a store error clears the message and is thrown. presetNotFound without an editor, with no message.
    Uuid submitActivityPresetEdit();
    // Discards a new activity's editor, or asks to delete the edited activity (the editor stays open until the
    // deletion is confirmed). presetNotFound without an editor.
    void deleteActivityPresetEditSession();
    // A click outside the editor: a new activity with a blank name is discarded, anything else submitted, its
    // error left to the message it set.
    void finishActivityPresetEditFromOutside();
    // The same refusals and messages as a submit, owned by the new-activity editor or by the activity's row. A
    // successful recolour or move keeps a name message of that row.
    Uuid createActivityPreset(const std::string& name, const std::string& colorHex);
    void renameActivityPreset(const Uuid& id, const std::string& name);
    void recolorActivityPreset(const Uuid& id, const std::string& colorHex);
    void moveActivityPreset(const Uuid& id, std::int64_t toIndex);
    // Presents the confirmation, replacing an earlier one; presetNotFound for an unknown identifier.
    void requestActivityPresetDeletion(const Uuid& id);
    // Ends the confirmed activity; its records stay as read-only history. presetNotFound without a confirmation;
    // a store error is thrown with the confirmation still presented.
    void confirmActivityPresetDeletion();
    void cancelActivityPresetDeletion();
    // Closes the date inspector and shows the activities page, even while an activity is being edited.
    void showActivityPresetsFromDateInspector();
    // Clears the message and the toast whoever owns them, with a new toast identifier.
    void clearActivityValidationFeedback();

    // ---- Settings and clearing ------------------------------------------------------------------------------

    static inline const std::string historyClearingFailureText = "Unable to clear data. Please try again.";

    // Ignored while an activity is being edited.
    void showSettings();
    // Closes settings with its confirmation.
    void dismissSettings();
    // Escape: the confirmation when shown, else settings.
    void dismissTopSettingsLayer();
    void requestHistoryClearing(HistoryClearingScope scope);
    void cancelHistoryClearing();
    // Clears the chosen scope.
    void confirmHistoryClearing();
    // Both throw HistoryClearingError without the confirmation shown, changing nothing. A store error shows the
    // failure text, closes the confirmation and is thrown; the store keeps everything.
    // Removes records, deleted activities and the milestone; activities stay, their tracking restarting today.
    void clearHistory();
    // Removes everything and puts the interface back to the calendar of today's month.
    void clearAllData();

    // ---- Statistics -----------------------------------------------------------------------------------------

    // Opens statistics in monthly mode on the shown month; ignored while open or while an activity is edited.
    void showStatistics();
    void dismissStatistics();
    // All time also closes the picker.
    void selectStatisticsMode(StatisticsMode mode);
    // Throws CalendarNavigationError.invalidMonth for a month without days or outside the supported years.
    void selectStatisticsMonth(const YearMonth& month);
    // "Back to " and the page statistics were opened from, else the selected page.
    std::string statisticsReturnLabel() const;
    // Only in monthly mode: the month page of the statistics month's Gregorian year.
    void showStatisticsPicker();
    void showStatisticsPickerYears();
    // Only on the year page, for a supported year: back to the month page of that year.
    void selectStatisticsPickerYear(std::int64_t year);
    // The configured month whose middle falls in that Gregorian month of the displayed year; closes the picker.
    // Throws invalidMonth (of the displayed year and that month) while the month page is not shown or no month
    // matches, and selectStatisticsMonth's error otherwise.
    void selectStatisticsPickerMonth(std::int64_t month);
    void selectTodayInStatisticsPicker();
    // One year on the month page, one block of 20 on the year page, while it still holds a supported year.
    void moveStatisticsPicker(std::int64_t step);
    void dismissStatisticsPicker();

    // Computed on every read by the statistics presentation the runtime owns.
    std::vector<VisibleStatisticsRow> monthlyStatisticsRows() const;
    std::vector<VisibleStatisticsRow> lifetimeStatisticsRows() const;
    // Of the selected mode's rows.
    VisibleStatisticsSummary statisticsSummary() const;
    std::string statisticsHeading() const;
    // Absent while the picker is closed.
    std::optional<VisibleStatisticsPicker> statisticsPicker() const;

    // ---- Telemetry ------------------------------------------------------------------------------------------

    static inline const std::string productTelemetryChoiceFailureText =
        "选择未能保存，本次使用期间不会启动匿名使用改进，请稍后重试。";

    // While the choice is undecided.
    bool isProductTelemetryParticipationPromptPresented() const;
    // From undecided, refused or asking for consent again, with a disclosure and an adapter: stores the choice,
    // initialises the adapter and runs the daily first-active check. A choice the store refuses leaves the failure
    // text and ends participation for the run.
    void joinProductTelemetry();
    // From undecided, with a disclosure.
    void declineProductTelemetry();
    void dismissProductTelemetryChoiceFailure();
    // The settings lines of the telemetry section; empty while unavailable or without a disclosure.
    std::vector<std::string> productTelemetrySettingsVisibleTexts() const;

    // Does nothing unless participating with an identifier and an adapter; adds the shared properties, sanitises
    // the event and hands it to the adapter. Never throws.
    void captureProductTelemetryEvent(ProductTelemetryEventName name, ProductTelemetryProperties properties = {},
                                      std::optional<Instant> instant = std::nullopt);

    // ---- Month image ----------------------------------------------------------------------------------------

    // The image model of the shown month, with the milestone visible at `instant`.
    VisibleShareMonth shareMonth(Instant instant) const;
    bool isShareImagePreviewPresented() const;
    // Opens a preview of the shown month; never fails (a render failure shows as the failed state).
    void beginShareImagePreview(bool capturingProductTelemetry);
    // Opens a preview and waits for its image; the preview's error is thrown, and the preview stays open.
    Task<void> showShareImagePreview();
    void dismissShareImagePreview();
    // Saves through the save panel; never throws.
    Task<void> saveSharePNG();
    // Saves to `file`; the preview's error is thrown. The handle form swallows it: the preview shows its message.
    void saveSharePNG(const std::filesystem::path& file);
    void handleSharePNGSave(const std::filesystem::path& file);
    // The share section of the report, while an image is ready.
    std::optional<VisibleShareImagePreview> visibleShareImagePreview() const;

Q_SIGNALS:
    // Any observed value changed; follows the value's own signal, where it has one.
    void stateChanged();

    void selectedPageChanged();
    void selectedMonthChanged();
    void isStatisticsPresentedChanged();
    void statisticsOriginChanged();
    void selectedStatisticsModeChanged();
    void selectedStatisticsMonthChanged();
    void isStatisticsPickerPresentedChanged();
    void statisticsPickerModeChanged();
    void statisticsPickerDisplayedYearChanged();
    void statisticsPickerYearBlockStartChanged();
    void selectedCalendarDateChanged();
    void activityPresetEditSessionChanged();
    void historyClearingScopeChanged();
    void historyClearingFailureFeedbackChanged();
    void activityValidationFeedbackChanged();
    void activityValidationToastMessageChanged();
    void activityValidationToastIDChanged();
    void productTelemetryParticipationChanged();
    void productTelemetryDisclosureChanged();
    void persistedMilestoneRecognitionChanged();

    // What the runtime forwards from what it owns.
    void recordingSnapshotChanged();
    void todayChanged();
    // On every assignment of the preview's state, equal or not.
    void sharePreviewStateChanged();

private:
    // The editor a validation message belongs to: one activity's row, or the new-activity editor.
    struct ActivityValidationOwner {
        enum class Kind { preset, creation };
        Kind kind = Kind::creation;
        std::optional<Uuid> activitySeriesID;

        static ActivityValidationOwner preset(const Uuid& id) { return {Kind::preset, id}; }
        static ActivityValidationOwner creation() { return {Kind::creation, std::nullopt}; }

        bool operator==(const ActivityValidationOwner&) const = default;
    };

    // Stores an observed value and notifies only when it differs: through its own signal, if any, then `stateChanged`.
    template <typename T, typename Value>
    void assign(T& field, Value&& value, void (ApplicationRuntime::*signal)() = nullptr) {
        if (field == value) {
            return;
        }
        field = std::forward<Value>(value);
        if (signal != nullptr) {
            Q_EMIT(this->*signal)();
        }
        Q_EMIT stateChanged();
    }

    // Feedback of the activity editors.
    void setValidationFeedback(const std::optional<ActivityPresetManagementError>& error,
                               const ActivityValidationOwner& owner);
    void clearValidationFeedback(const ActivityValidationOwner& owner);
    void clearValidationFeedbackAfterUnrelatedAction(const ActivityValidationOwner& owner);
    // Applies an activity change on today; a failure sets the owner's feedback and is rethrown.
    void applyActivityPresetChange(const ActivityRecording::Change& change, const ActivityValidationOwner& owner);
    void setActivityPresetEditSession(const std::optional<VisibleActivityPresetEditSession>& session);
    void
    setActivityPresetDeletionConfirmation(const std::optional<VisibleActivityPresetDeletionConfirmation>& confirmation);
    void renewActivityValidationToastID();

    void setSettingsPresented(bool presented);
    void failHistoryClearing();

    void setStatisticsPresented(bool presented);
    void setStatisticsOrigin(const std::optional<PrimaryPage>& origin);
    void setSelectedStatisticsMode(StatisticsMode mode);
    void setSelectedStatisticsMonth(const YearMonth& month);
    void setStatisticsPickerMode(StatisticsPickerMode mode);
    void setStatisticsPickerDisplayedYear(std::int64_t year);
    void setStatisticsPickerYearBlockStart(std::int64_t start);
    // The month page of the statistics month's Gregorian year.
    void resetStatisticsPickerPosition();
    // A year less its remainder by 20, rounding down also below zero.
    static std::int64_t yearBlockStart(std::int64_t year);

    void setProductTelemetryParticipation(ProductTelemetryParticipation participation);
    void setTelemetryIdentifier(const std::optional<std::string>& identifier);
    void setProductTelemetryChoiceFailureFeedback(const std::optional<std::string>& feedback);
    void handleProductTelemetryChoicePersistenceFailure();
    // Captures the day's first activation once per mainland-China day and identifier.
    void emitDailyFirstActiveIfNeeded(Instant instant);

    const ActivityRecordingSnapshot& snapshot() const;
    const RecordingSnapshotIndex& snapshotIndex() const;
    const StatisticsRecordIndex& statisticsRecordIndex() const;
    // The milestone to store with recording `level` (none: clearing) for the activity on `date`, from the current
    // state; after another connection's change, the stored milestone is read again first.
    std::optional<PersistedMilestoneRecognition> recordingMilestone(std::optional<CompletionLevel> level,
                                                                    const Uuid& activitySeriesID,
                                                                    const CalendarDate& date, Instant instant,
                                                                    bool afterConflict);
    void reloadPersistedMilestoneRecognition();
    CalendarDate today() const;
    std::optional<YearMonth> adjacentCalendarMonth(int offset) const;
    // The recognition to store with a change that leaves the recorded-day total at `total`.
    std::optional<PersistedMilestoneRecognition> retainedMilestoneRecognition(std::int64_t total,
                                                                              Instant instant) const;
    void markMilestoneBannerHandled(Instant instant);
    void setPersistedMilestoneRecognition(const std::optional<PersistedMilestoneRecognition>& recognition);

    static Task<void> shareMilestone(QPointer<ApplicationRuntime> runtime);
    static Task<void> awaitPreparedImage(Task<RenderedShareImage> prepared);
    static Task<void> finishSave(QPointer<ApplicationRuntime> runtime, Task<bool> exporting);

    // Fixed after construction.
    ApplicationConfiguration m_configuration;
    ApplicationBundleMetadata m_applicationMetadata;
    std::unique_ptr<LocalPersistence> m_persistence;
    std::unique_ptr<ActivityRecording> m_recording;
    std::string m_localStorageIdentity;
    std::shared_ptr<ProductTelemetryAdapter> m_productTelemetryAdapter;
    std::unique_ptr<CalendarDateFreshness> m_dateFreshness;
    std::unique_ptr<CalendarMonthPresentation> m_monthPresentation;
    // Refers to the month presentation; its memo of day starts lives as long as the runtime.
    std::unique_ptr<StatisticsPresentation> m_statisticsPresentation;
    std::unique_ptr<SharePreview> m_sharePreview;
    mutable std::optional<RecordingSnapshotIndex> m_snapshotIndex;
    // All time counts every record once for each day, and then follows the records change by change as the index
    // does; the rows and the summary are read from its counts once for each state of the records.
    struct LifetimeStatistics {
        std::uint64_t generation = 0;
        LifetimeStatisticsTally tally;
        std::optional<StatisticsPresentation::LifetimeStatistics> reading;
    };
    mutable std::optional<LifetimeStatistics> m_lifetimeStatistics;
    const StatisticsPresentation::LifetimeStatistics& lifetimeStatistics() const;

    // Pages and months.
    PrimaryPage m_selectedPage = PrimaryPage::calendar;
    YearMonth m_selectedMonth;

    // Statistics.
    bool m_isStatisticsPresented = false;
    std::optional<PrimaryPage> m_statisticsOrigin;
    StatisticsMode m_selectedStatisticsMode = StatisticsMode::monthly;
    YearMonth m_selectedStatisticsMonth;
    bool m_isStatisticsPickerPresented = false;
    StatisticsPickerMode m_statisticsPickerMode = StatisticsPickerMode::month;
    std::int64_t m_statisticsPickerDisplayedYear = 0;
    std::int64_t m_statisticsPickerYearBlockStart = 0;

    // Date inspector.
    std::optional<CalendarDate> m_selectedCalendarDate;

    // Settings and history clearing.
    bool m_isSettingsPresented = false;
    bool m_isHistoryClearingConfirmationPresented = false;
    HistoryClearingScope m_historyClearingScope = HistoryClearingScope::history;
    std::optional<std::string> m_historyClearingFailureFeedback;

    // Activity editing and validation feedback.
    std::optional<VisibleActivityPresetEditSession> m_activityPresetEditSession;
    std::optional<VisibleActivityPresetDeletionConfirmation> m_activityPresetDeletionConfirmation;
    std::optional<std::string> m_activityValidationFeedback;
    std::optional<std::string> m_activityValidationToastMessage;
    Uuid m_activityValidationToastID = Uuid::random();
    std::optional<ActivityPresetManagementError> m_activityValidationError;
    std::optional<ActivityValidationOwner> m_activityValidationOwner;

    // Milestones.
    std::optional<std::string> m_milestoneBannerFailureFeedback;
    std::optional<PersistedMilestoneRecognition> m_persistedMilestoneRecognition;

    // Telemetry.
    ProductTelemetryParticipation m_productTelemetryParticipation = ProductTelemetryParticipation::unavailable;
    std::optional<ProductTelemetryDisclosure> m_productTelemetryDisclosure;
    std::optional<std::string> m_telemetryIdentifier;
    std::optional<std::string> m_productTelemetryChoiceFailureFeedback;
    std::optional<std::string> m_storeFailureFeedback;
    std::optional<std::string> m_storeFailureDrawnFeedback;
    std::string m_storeFailureTitle;
};
