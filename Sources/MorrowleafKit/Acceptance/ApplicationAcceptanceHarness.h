#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Acceptance/VisibleApplicationState.h"
#include "Core/ActivityRecord.h"
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarDate.h"
#include "Platform/Instant.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "Runtime/ApplicationRuntime.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Drives an application runtime in the test's own process, without a window: typed operations that forward to the
// runtime, activation of controls by the labels a person would press, the visible state, and the report. It owns
// the runtime and keeps no state of its own; every answer is read from the runtime when asked. The runtime has no
// save panel: a save through the panel answers as cancelled. Main thread only; not for use after close().
class ApplicationAcceptanceHarness {
public:
    // The runtime's clock reads the provider when given, else the configuration's current instant, else the system
    // time. `dependencies` are what only a test hands a runtime; a save panel is never among them. The runtime's
    // errors are thrown and no harness is made.
    static ApplicationAcceptanceHarness launch(ApplicationConfiguration configuration,
                                               std::function<Instant()> currentInstantProvider = nullptr,
                                               ApplicationRuntime::Dependencies dependencies = {});

    ApplicationAcceptanceHarness(ApplicationAcceptanceHarness&&) noexcept;
    ApplicationAcceptanceHarness& operator=(ApplicationAcceptanceHarness&&) noexcept;
    ~ApplicationAcceptanceHarness();

    VisibleApplicationState visibleState() const;
    GregorianYearRange supportedGregorianYearRange() const;
    bool canShowPreviousMonth() const;
    bool canShowNextMonth() const;

    // Acts as pressing the control with this exact label on what is shown: the page switcher, the calendar page and
    // its layers, the consent prompt, or, while statistics are shown, only the statistics page and its picker.
    // Throws ApplicationAcceptanceError.controlNotFound for a label not on screen, and the runtime's errors.
    void activateControl(const std::string& label);

    // controlNotFound("Choose month") while statistics are shown.
    void selectCalendarMonth(const YearMonth& month);
    // controlNotFound("Choose statistics month") unless statistics are shown in monthly mode.
    void selectStatisticsMonth(const YearMonth& month);
    // controlNotFound("Date") while statistics are shown.
    void activateCalendarDate(const CalendarDate& date);

    Uuid createActivityPreset(const std::string& name, const std::string& colorHex);
    void renameActivityPreset(const Uuid& id, const std::string& name);
    void recolorActivityPreset(const Uuid& id, const std::string& colorHex);
    // Both show the activities page first.
    void beginActivityPresetCreation();
    void beginActivityPresetEditing(const Uuid& id);
    // An absent field is left as it is.
    void updateActivityPresetEdit(const std::optional<std::string>& name, const std::optional<std::string>& colorHex);
    Uuid submitActivityPresetEdit();
    void deleteActivityPresetEditSession();
    void moveActivityPreset(const Uuid& id, std::int64_t toIndex);
    void requestActivityPresetDeletion(const Uuid& id);
    void confirmActivityPresetDeletion();
    // Asks to clear the records only.
    void requestHistoryClearing();
    void cancelHistoryClearing();
    void clearHistory();
    void clearAllData();
    void setCompletionLevel(CompletionLevel level, const Uuid& activitySeriesID);
    void clearActivityRecord(const Uuid& activitySeriesID);
    void applicationDidBecomeActive();

    // Exports the ready image of the open preview to `file`.
    void saveSharePNG(const std::filesystem::path& file);
    // Opens the preview of the shown month and finishes once its image is ready; a rendering failure is thrown.
    Task<void> showShareImagePreview();
    Task<void> showMilestoneShareImagePreview();

    // Writes the visible state, as it is at the call, into the configuration's output folder under `name`; returns
    // the report's path. ApplicationAcceptanceError.invalidReportName for a name that is not a plain file name, with
    // nothing written; FileSystemError when the folder or the file cannot be written.
    std::filesystem::path writeReport(const std::string& name);

    // Releases the runtime and its store.
    void close();

    // Launching the program itself: each attempt waits in slices, stops a child that outlives the timeout (asking
    // first, then killing it), and a repeated attempt follows a short pause.
    static constexpr double launchWaitSliceSeconds = 0.1;
    static constexpr double launchTerminationGraceSeconds = 2;
    static constexpr double launchRetryPauseSeconds = 0.2;

    // Runs the program at `executable` once in acceptance mode, blocking the calling thread until it ends: writes
    // the configuration into its output folder, removes a stale report and failure text there, starts the program
    // with this process's environment and the four acceptance variables (its standard error into a log beside the
    // report), and returns the report it wrote. The temporary configuration and log are removed whatever happens.
    // `timeout` bounds each attempt. Throws ApplicationAcceptanceError: invalidReportName before anything is
    // touched; launchFailed with "status S, reason R: ", the log and the failure text for a child that did not end
    // with 0 (reason 1 an exit status, 2 a signal), or with "acceptance report was not written"; launchTimedOut.
    // A child whose first screen never came, and one that crashed with signal 5 or wrote no report in a run that
    // changes no activity and saves no image, is started once more. File and decoding errors pass through.
    static VisibleApplicationState
    launchCompleteApplication(const ApplicationConfiguration& configuration, const std::filesystem::path& executable,
                              const std::string& reportName, const std::vector<std::string>& activatingControlLabels,
                              const std::vector<ApplicationAcceptanceInteraction>& interactions, double timeout);

private:
    static VisibleApplicationState
    launchCompleteApplicationOnce(const ApplicationConfiguration& configuration,
                                  const std::filesystem::path& executable, const std::string& reportName,
                                  const std::vector<std::string>& controlLabels,
                                  const std::vector<ApplicationAcceptanceInteraction>& interactions, double timeout);

    explicit ApplicationAcceptanceHarness(std::unique_ptr<ApplicationRuntime> runtime);

    ApplicationRuntime& runtime() const;
    // The month before (-1) or after (+1) the shown one; CalendarNavigationError.invalidMonth with the shown month
    // when that month lies outside the supported years.
    void showAdjacentMonth(int offset);
    void activateStatisticsControl(const std::string& label);
    static Task<void> shareMilestoneLater(QPointer<ApplicationRuntime> runtime);

    std::unique_ptr<ApplicationRuntime> m_runtime;
};
