#include "Acceptance/Run/AcceptanceRun.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/AcceptanceFailureText.h"
#include "Acceptance/ApplicationAcceptanceReportWriter.h"
#include "Acceptance/Driver/AcceptanceInteractionPerformer.h"
#include "Acceptance/RequiredVisibleTexts.h"
#include "Acceptance/Toolkit/AcceptanceGeometry.h"
#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "Acceptance/Toolkit/AcceptanceWindows.h"
#include "Acceptance/VisibleApplicationState.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/ActivityRecording.h"
#include "Platform/ModelContext.h"
#include "Platform/ModelStore.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <unistd.h>

namespace {

using namespace AcceptanceProcessReporter;
using Interaction = ApplicationAcceptanceInteraction;

bool isShareStep(const Interaction& interaction) {
    return std::holds_alternative<Interaction::SaveSharePNG>(interaction.value) ||
           std::holds_alternative<Interaction::CancelSharePNG>(interaction.value) ||
           std::holds_alternative<Interaction::FailSharePNG>(interaction.value);
}

bool holdsShareStep(const std::vector<Interaction>& interactions) {
    return std::any_of(interactions.begin(), interactions.end(), isShareStep);
}

Task<void> pause(std::chrono::milliseconds duration) {
    Task<void> sleeping = AcceptanceTiming::real().sleep(duration);
    co_await sleeping;
}

// The first screen: the consent buttons while the choice is due, else the two page names.
std::vector<std::string> launchTexts(const ApplicationRuntime& runtime) {
    if (runtime.productTelemetryParticipation() == ProductTelemetryParticipation::undecided) {
        return {std::string(AccessibilityLabels::joinProductTelemetry),
                std::string(AccessibilityLabels::declineProductTelemetry)};
    }
    return {std::string(label(PrimaryPage::activity)), std::string(label(PrimaryPage::calendar))};
}

void bringForward() {
    if (QWidget* window = AcceptanceWindows::firstMainCapableWindow()) {
        if (window->isMinimized()) {
            window->showNormal();
        }
        window->show();
        if (!window->isActiveWindow()) {
            window->raise();
            window->activateWindow();
        }
    }
}

bool isPrimaryWindowFullScreen() {
    const QWidget* window = AcceptanceWindows::firstMainCapableWindow();
    return window != nullptr && window->isFullScreen();
}

// Written next to where the report would have been: only for a name the rule accepts, never creating a folder, and
// a failed write is ignored.
void writeFailureText(const ApplicationRuntime& runtime, const std::string& reportName, const std::string& text) {
    const auto location =
        ApplicationAcceptanceReportWriter::failureTextLocation(runtime.configuration().outputDirectory, reportName);
    if (!location) {
        return;
    }
    try {
        ApplicationAcceptanceReportWriter::writeFile(*location, text);
    } catch (const FileSystemError&) {
        // Standard error has the text already.
    }
}

// Steps 7 and 8: control labels unwrapped, script steps wrapped with the step's own text.
Task<void> performScript(const AcceptanceLaunchRequest& request, ApplicationRuntime& runtime) {
    for (const std::string& label : request.controlLabels) {
        Task<void> step = perform(Interaction(Interaction::ActivateControl{label}), runtime);
        co_await step;
    }
    for (const Interaction& interaction : request.interactions) {
        // A change the store itself refused shows in the window only as its alert, and the step waits in vain for
        // its effect: the step fails with the error the store threw instead of the wait's, never with the alert's
        // words. Watched for this step alone; the watcher goes with the frame.
        std::exception_ptr storeRefusal;
        QObject watcher;
        QObject::connect(&runtime.recording(), &ActivityRecording::storeChangeFailed, &watcher,
                         [&storeRefusal](const ModelStoreError& error) {
                             if (!storeRefusal) {
                                 storeRefusal = std::make_exception_ptr(error);
                             }
                         });
        std::exception_ptr failure;
        try {
            Task<void> step = perform(interaction, runtime);
            co_await step;
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure && storeRefusal) {
            failure = storeRefusal;
        }
        if (failure) {
            throw AcceptanceAccessibilityError::interactionFailed(interaction.debugDescription(),
                                                                  AcceptanceFailureText::errorDescription(failure));
        }
    }
}

// Everything from the first wait to the written report; the phase is kept in `phase` for the failure text.
Task<void> runSteps(const AcceptanceLaunchRequest& request, ApplicationRuntime& runtime, std::string& phase) {
    bringForward();
    Task<void> forward = pause(bringingForwardPause);
    co_await forward;

    const bool shareStep = holdsShareStep(request.interactions);
    std::vector<std::string> observed;
    if (request.hasScript()) {
        Task<std::vector<std::string>> firstScreen =
            waitForAccessibilityTexts(launchTexts(runtime), accessibilityTextsTimeout);
        co_await firstScreen;
        phase = AcceptanceFailureText::interactionsPhase;
        Task<void> script = performScript(request, runtime);
        co_await script;
    }
    if (shareStep) {
        observed = visibleState(runtime).visibleTexts;
    } else {
        Task<std::vector<std::string>> finalTexts =
            waitForAccessibilityTexts(requiredVisibleTexts(runtime), accessibilityTextsTimeout);
        observed = co_await finalTexts;
    }

    // The calendar is measured with the inspector out of the way, and the inspector comes back afterwards.
    std::optional<CalendarDate> savedDate;
    if (runtime.selectedPage() == PrimaryPage::calendar && runtime.selectedCalendarDate()) {
        savedDate = runtime.selectedCalendarDate();
        runtime.setSelectedCalendarDate(std::nullopt);
        Task<void> closing = pause(measuringPause);
        co_await closing;
    }
    const VisibleCalendarMonth month = runtime.calendarMonth();
    const bool measured = runtime.selectedPage() == PrimaryPage::calendar && !runtime.isStatisticsPresented() &&
                          !runtime.isSettingsPresented() &&
                          runtime.productTelemetryParticipation() != ProductTelemetryParticipation::undecided &&
                          !runtime.isShareImagePreviewPresented() && !shareStep;
    std::map<std::string, VisibleElementSize> cellSizes;
    if (measured) {
        cellSizes = renderedDayCellSizes(month.days);
    }
    const bool fullScreen = isPrimaryWindowFullScreen();
    std::vector<VisibleCalendarDay> presentedDays;
    for (const VisibleCalendarDay& day : month.days) {
        presentedDays.push_back(cellSizes.contains(day.accessibilityIdentifier) ? day.presented(fullScreen) : day);
    }
    std::vector<VisibleActivityLine> lines;
    if (measured) {
        for (const VisibleCalendarDay& day : presentedDays) {
            lines.insert(lines.end(), day.activityLines.begin(), day.activityLines.end());
        }
    }
    Task<std::map<std::string, VisibleElementFrame>> lineMeasurement = renderedActivityLineFrames(lines);
    const std::map<std::string, VisibleElementFrame> lineFrames = co_await lineMeasurement;
    std::map<std::string, double> lineWidths;
    for (const auto& [identifier, frame] : lineFrames) {
        lineWidths[identifier] = frame.width;
    }
    std::vector<std::string> contentTexts;
    if (measured) {
        contentTexts = renderedCalendarContentAccessibilityTexts(presentedDays);
    }
    std::map<std::string, VisibleElementFrame> statisticsFrames;
    if (runtime.isStatisticsPresented()) {
        statisticsFrames = renderedStatisticsRegionFrames();
    }
    if (savedDate) {
        runtime.activateCalendarDate(*savedDate);
        Task<void> reopening = pause(measuringPause);
        co_await reopening;
    }
    if (runtime.activityValidationFeedback()) {
        Task<void> feedback = pause(measuringPause);
        co_await feedback;
    }
    std::vector<Uuid> rowIDs;
    for (const VisibleActivityPreset& preset : runtime.recording().snapshot().activityPresets) {
        rowIDs.push_back(preset.id);
    }
    std::optional<Uuid> editedRowID;
    if (const auto& session = runtime.activityPresetEditSession()) {
        editedRowID = session->id;
    }
    std::map<std::string, VisibleElementFrame> regionFrames = renderedApplicationRegionFrames(rowIDs, editedRowID);

    VisibleApplicationState state = visibleState(runtime);
    state.statisticsRegionFrames = std::move(statisticsFrames);
    std::vector<std::string> texts = std::move(observed);
    if (!savedDate) {
        texts.insert(texts.end(), contentTexts.begin(), contentTexts.end());
    }
    state.visibleTexts = Text::sortedByScalarValues(std::move(texts));
    state.calendarActivityLineWidths = std::move(lineWidths);
    state.calendarActivityLineFrames = lineFrames;
    state.calendarDayCellSizes = std::move(cellSizes);
    state.applicationRegionFrames = std::move(regionFrames);
    ApplicationAcceptanceReportWriter::write(state, runtime.configuration().outputDirectory, request.reportName);
}

} // namespace

AcceptanceRunEnding AcceptanceRunEnding::process() {
    AcceptanceRunEnding ending;
    ending.exitImmediately = [](int status) {
        // Nothing to close first: every change saved is in the store file from the moment its save returned.
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    };
    ending.terminate = [] { QCoreApplication::quit(); };
    ending.writeStandardError = [](const std::string& text) {
        std::fflush(stderr);
        std::size_t written = 0;
        while (written < text.size()) {
            const ssize_t count = ::write(STDERR_FILENO, text.data() + written, text.size() - written);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            written += static_cast<std::size_t>(count);
        }
        ::fsync(STDERR_FILENO);
    };
    return ending;
}

namespace AcceptanceProcessReporter {

Task<void> run(AcceptanceLaunchRequest request, ApplicationRuntime& runtime, AcceptanceRunEnding ending) {
    std::string phase(AcceptanceFailureText::preInteractionPhase);
    std::exception_ptr failure;
    try {
        Task<void> steps = runSteps(request, runtime, phase);
        co_await steps;
    } catch (...) {
        failure = std::current_exception();
    }
    // An end at once skips the store's own end, where it gives the file the new mark its last save made due.
    if (failure || holdsShareStep(request.interactions)) {
        runtime.modelContainer().mainContext().saveNewMarkIfDue(true);
    }
    if (failure) {
        const std::string text = AcceptanceFailureText::text(phase, AcceptanceFailureText::errorDescription(failure));
        writeFailureText(runtime, request.reportName, text);
        ending.writeStandardError(text);
        ending.exitImmediately(failureExitStatus);
        co_return;
    }
    if (holdsShareStep(request.interactions)) {
        ending.exitImmediately(0);
    } else {
        ending.terminate();
    }
}

} // namespace AcceptanceProcessReporter
