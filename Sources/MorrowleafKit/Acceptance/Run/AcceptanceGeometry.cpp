#include "Acceptance/Run/AcceptanceGeometry.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Run/AcceptanceQueries.h"
#include "Views/AccessibilityIdentifiers.h"

namespace {

using namespace AcceptanceProcessReporter;
using Error = AcceptanceAccessibilityError;
namespace Identifier = AccessibilityIdentifiers;

using Elements = std::unordered_map<std::string, AccessibilityElement>;

const AccessibilityElement* lookUp(const Elements& elements, const std::string& identifier) {
    const auto found = elements.find(identifier);
    return found != elements.end() ? &found->second : nullptr;
}

VisibleElementFrame frameOf(const AccessibilityElement& element, const Error& sizeUnavailable,
                            const Error& positionUnavailable) {
    const QSizeF size = renderedSize(element, sizeUnavailable);
    const QPointF position = renderedPosition(element, positionUnavailable);
    return VisibleElementFrame{position.x(), position.y(), size.width(), size.height()};
}

std::string activityRow(const Uuid& id) {
    return std::string(Identifier::activityRowPrefix) + id.uuidString();
}

} // namespace

namespace AcceptanceProcessReporter {

const std::array<NamedRegion, 3> statisticsRegions{{
    {"mode", Identifier::statisticsRegionMode},
    {"list", Identifier::statisticsRegionList},
    {"rules", Identifier::statisticsRegionRules},
}};

const std::array<NamedRegion, 36> applicationRegions{{
    {"root", Identifier::applicationRoot},
    {"primary-shell", Identifier::primaryShell},
    {"top-bar", Identifier::primaryTopBar},
    {"month-context", Identifier::primaryMonthContext},
    {"page-switch", Identifier::primaryPageSwitch},
    {"actions", Identifier::primaryActions},
    {"primary-content", Identifier::primaryContent},
    {"previous-month-action", Identifier::previousMonthAction},
    {"today-action", Identifier::todayAction},
    {"next-month-action", Identifier::nextMonthAction},
    {"share-image-action", Identifier::shareImageAction},
    {"statistics-action", Identifier::statisticsAction},
    {"settings-action", Identifier::settingsAction},
    {"contact-action", Identifier::contactAction},
    {"milestone-banner", Identifier::milestoneBanner},
    {"milestone-share-action", Identifier::milestoneBannerShare},
    {"milestone-close-action", Identifier::milestoneBannerClose},
    {"telemetry-prompt", Identifier::telemetryParticipationPrompt},
    {"telemetry-join-action", Identifier::telemetryParticipationJoin},
    {"telemetry-decline-action", Identifier::telemetryParticipationDecline},
    {"statistics-root", Identifier::statisticsRoot},
    {"statistics-summary", Identifier::statisticsSummary},
    {"statistics-heading", Identifier::statisticsHeading},
    {"statistics-controls", Identifier::statisticsControls},
    {"share-preview-dialog", Identifier::sharePreviewDialog},
    {"share-preview-image", Identifier::sharePreviewImage},
    {"share-preview-summary", Identifier::sharePreviewSummary},
    {"settings-backdrop", Identifier::settingsBackdrop},
    {"settings-dialog", Identifier::settingsDialog},
    {"settings-cancel", Identifier::settingsCancel},
    {"activity-validation-toast", Identifier::activityValidationToast},
    {"activity-deletion-dialog", Identifier::activityDeletionDialog},
    {"settings-confirmation-dialog", Identifier::settingsConfirmationDialog},
    {"date-inspector-backdrop", Identifier::dateInspectorBackdrop},
    {"date-inspector-panel", Identifier::dateInspectorPanel},
    {"statistics-ended-divider", Identifier::statisticsEndedDivider},
}};

std::map<std::string, VisibleElementSize> renderedDayCellSizes(const std::vector<VisibleCalendarDay>& days) {
    std::map<std::string, VisibleElementSize> sizes;
    if (days.empty()) {
        return sizes;
    }
    std::vector<std::string> identifiers;
    for (const VisibleCalendarDay& day : days) {
        identifiers.push_back(day.accessibilityIdentifier);
    }
    const Elements elements = elementsByAccessibilityIdentifier(identifiers);
    for (const std::string& identifier : identifiers) {
        const AccessibilityElement* cell = lookUp(elements, identifier);
        if (cell == nullptr) {
            throw Error::calendarDayCellNotFound(identifier);
        }
        const QSizeF size = renderedSize(*cell, Error::calendarDayCellSizeUnavailable(identifier));
        sizes[identifier] = VisibleElementSize{size.width(), size.height()};
    }
    return sizes;
}

Task<std::map<std::string, VisibleElementFrame>> renderedActivityLineFrames(std::vector<VisibleActivityLine> lines,
                                                                            AcceptanceTiming timing) {
    std::map<std::string, VisibleElementFrame> frames;
    if (lines.empty()) {
        co_return frames;
    }
    Task<void> settling = timing.sleep(activityLineSettleTime);
    co_await settling;
    std::vector<std::string> identifiers;
    for (const VisibleActivityLine& line : lines) {
        identifiers.push_back(line.accessibilityIdentifier);
    }
    const Elements elements = elementsByAccessibilityIdentifier(identifiers);
    for (const std::string& identifier : identifiers) {
        const AccessibilityElement* line = lookUp(elements, identifier);
        if (line == nullptr) {
            throw Error::activityLineNotFound(identifier);
        }
        frames[identifier] = frameOf(*line, Error::activityLineSizeUnavailable(identifier),
                                     Error::activityLinePositionUnavailable(identifier));
    }
    co_return frames;
}

std::vector<std::string> renderedCalendarContentAccessibilityTexts(const std::vector<VisibleCalendarDay>& days) {
    std::vector<std::string> identifiers;
    for (const VisibleCalendarDay& day : days) {
        identifiers.push_back(day.accessibilityIdentifier);
    }
    for (const VisibleCalendarDay& day : days) {
        for (const VisibleActivityLine& line : day.activityLines) {
            identifiers.push_back(line.accessibilityIdentifier);
        }
        if (day.overflowAccessibilityIdentifier) {
            identifiers.push_back(*day.overflowAccessibilityIdentifier);
        }
    }
    const Elements elements = elementsByAccessibilityIdentifier(identifiers);
    std::vector<std::string> texts;
    for (const std::string& identifier : identifiers) {
        const AccessibilityElement* element = lookUp(elements, identifier);
        if (element == nullptr) {
            throw Error::calendarContentNotFound(identifier);
        }
        for (std::string& label : elementLabels(*element)) {
            texts.push_back(std::move(label));
        }
    }
    return texts;
}

std::map<std::string, VisibleElementFrame> renderedStatisticsRegionFrames() {
    std::vector<std::string> identifiers;
    for (const NamedRegion& region : statisticsRegions) {
        identifiers.emplace_back(region.identifier);
    }
    const Elements elements = elementsByAccessibilityIdentifier(identifiers);
    std::map<std::string, VisibleElementFrame> frames;
    for (const NamedRegion& region : statisticsRegions) {
        const std::string name(region.name);
        const AccessibilityElement* element = lookUp(elements, std::string(region.identifier));
        if (element == nullptr) {
            throw Error::statisticsRegionNotFound(name);
        }
        const Error unavailable = Error::statisticsRegionFrameUnavailable(name);
        frames[name] = frameOf(*element, unavailable, unavailable);
    }
    return frames;
}

std::map<std::string, VisibleElementFrame>
renderedApplicationRegionFrames(const std::vector<Uuid>& activityRowIDs,
                                const std::optional<Uuid>& editedActivityRowID) {
    std::vector<std::pair<std::string, std::string>> regions;
    for (const NamedRegion& region : applicationRegions) {
        regions.emplace_back(region.name, region.identifier);
    }
    if (!activityRowIDs.empty()) {
        regions.emplace_back("activity-row:first", activityRow(activityRowIDs.front()));
    }
    if (editedActivityRowID) {
        regions.emplace_back("activity-row:editing", activityRow(*editedActivityRowID));
    }
    std::vector<std::string> identifiers;
    for (const auto& region : regions) {
        identifiers.push_back(region.second);
    }
    const Elements elements = elementsByAccessibilityIdentifier(identifiers);
    std::map<std::string, VisibleElementFrame> frames;
    for (const auto& [name, identifier] : regions) {
        if (const AccessibilityElement* element = lookUp(elements, identifier)) {
            const Error unavailable = Error::applicationRegionFrameUnavailable(name);
            frames[name] = frameOf(*element, unavailable, unavailable);
        }
    }
    return frames;
}

} // namespace AcceptanceProcessReporter
