#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Driver/ControlActivation.h"
#include "Acceptance/Driver/StandardWait.h"
#include "Presentation/Records/ApplicationText.h"
#include "Runtime/ApplicationRuntime.h"

#include <variant>

// The sharing and milestone rows of control activation: the month image's preview opened from the calendar page or
// from the milestone banner, the banner closed, the preview closed.

namespace {

using ControlActivation::Row;
using InteractionSteps::pauseFor;
using InteractionSteps::waitForCondition;

constexpr std::chrono::milliseconds milestoneSharePause{300};
constexpr std::chrono::milliseconds previewClosedPause{200};

bool isClosed(const SharePreview::State& state) {
    return std::holds_alternative<SharePreview::Closed>(state);
}

bool hasRendered(const SharePreview::State& state) {
    return std::holds_alternative<SharePreview::Ready>(state) || std::holds_alternative<SharePreview::Failed>(state);
}

bool isBannerShown(const ApplicationRuntime& runtime) {
    return runtime.milestoneBanner(runtime.currentInstant()).has_value();
}

// The identity line the image must carry now: the recorded days and the title of the milestone visible at this
// instant, none without one.
std::optional<std::string> expectedIdentityLine(const ApplicationRuntime& runtime, Instant instant) {
    const std::optional<VisibleMilestoneRecognition> recognition = runtime.milestoneRecognition(instant);
    if (!recognition) {
        return std::nullopt;
    }
    return ApplicationText::recordingDaySummary(runtime.recordingDayTotal()) +
           std::string(ApplicationText::milestoneSeparator) + recognition->title;
}

// The preview shows the month the calendar showed before the press, with the milestone's line as it stands now.
void checkMilestoneImage(const ApplicationRuntime& runtime, const YearMonth& month) {
    const Instant instant = runtime.currentInstant();
    const std::optional<std::string> line = expectedIdentityLine(runtime, instant);
    const std::optional<VisibleShareMonth> shared = runtime.sharedMonth();
    if (!shared || shared->yearMonth != month || shared->identityLine != line) {
        throw AcceptanceAccessibilityError::shareImagePreviewMismatch();
    }
}

} // namespace

namespace ControlActivation {

Task<void> awaitSharingControl(Row row, std::string, Snapshot snapshot, ApplicationRuntime& runtime) {
    switch (row) {
    case Row::shareMonthImage: {
        Task<void> opened = waitForCondition([&runtime] { return runtime.isShareImagePreviewPresented(); });
        co_await opened;
        Task<void> rendered = waitForCondition([&runtime] { return hasRendered(runtime.sharePreview().state()); });
        co_await rendered;
        break;
    }
    case Row::shareMilestone: {
        Task<void> handled = waitForCondition(
            [&runtime] { return !isClosed(runtime.sharePreview().state()) && !isBannerShown(runtime); });
        co_await handled;
        checkMilestoneImage(runtime, snapshot.selectedMonth);
        Task<void> settled = pauseFor(milestoneSharePause);
        co_await settled;
        break;
    }
    case Row::closeMilestoneBanner: {
        Task<void> closed = waitForCondition([&runtime] { return !isBannerShown(runtime); });
        co_await closed;
        break;
    }
    case Row::closeImagePreview: {
        Task<void> closed = waitForCondition([&runtime] { return !runtime.isShareImagePreviewPresented(); });
        co_await closed;
        Task<void> settled = pauseFor(previewClosedPause);
        co_await settled;
        break;
    }
    default:
        break;
    }
}

} // namespace ControlActivation
