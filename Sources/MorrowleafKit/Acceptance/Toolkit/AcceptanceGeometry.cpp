#include "Acceptance/Toolkit/AcceptanceGeometry.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"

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
    {"mode", Identifier::statisticsModeRegion},
    {"list", Identifier::statisticsListRegion},
    {"rules", Identifier::statisticsRulesRegion},
}};

// A region whose report name is its identifier is named by the identifier itself.
const std::array<NamedRegion, 36> applicationRegions{{
    {"root", Identifier::applicationRoot},
    {Identifier::primaryShell, Identifier::primaryShell},
    {"top-bar", Identifier::primaryTopBar},
    {"month-context", Identifier::primaryMonthContext},
    {"page-switch", Identifier::primaryPageSwitch},
    {"actions", Identifier::primaryActions},
    {Identifier::primaryContent, Identifier::primaryContent},
    {"previous-month-action", Identifier::previousMonthAction},
    {"today-action", Identifier::todayAction},
    {"next-month-action", Identifier::nextMonthAction},
    {"share-image-action", Identifier::shareImageAction},
    {"statistics-action", Identifier::statisticsAction},
    {"settings-action", Identifier::settingsAction},
    {"contact-action", Identifier::contactAction},
    {Identifier::milestoneBanner, Identifier::milestoneBanner},
    {"milestone-share-action", Identifier::milestoneBannerShare},
    {"milestone-close-action", Identifier::milestoneBannerClose},
    {"telemetry-prompt", Identifier::telemetryParticipationPrompt},
    {"telemetry-join-action", Identifier::telemetryParticipationJoin},
    {"telemetry-decline-action", Identifier::telemetryParticipationDecline},
    {Identifier::statisticsRoot, Identifier::statisticsRoot},
    {Identifier::statisticsSummary, Identifier::statisticsSummary},
    {Identifier::statisticsHeading, Identifier::statisticsHeading},
    {Identifier::statisticsControls, Identifier::statisticsControls},
    {Identifier::sharePreviewDialog, Identifier::sharePreviewDialog},
    {Identifier::sharePreviewImage, Identifier::sharePreviewImage},
    {Identifier::sharePreviewSummary, Identifier::sharePreviewSummary},
    {Identifier::settingsBackdrop, Identifier::settingsBackdrop},
    {Identifier::settingsDialog, Identifier::settingsDialog},
    {Identifier::settingsCancel, Identifier::settingsCancel},
    {Identifier::activityValidationToast, Identifier::activityValidationToast},
    {Identifier::activityDeletionDialog, Identifier::activityDeletionDialog},
    {Identifier::settingsConfirmationDialog, Identifier::settingsConfirmationDialog},
    {Identifier::dateInspectorBackdrop, Identifier::dateInspectorBackdrop},
    {Identifier::dateInspectorPanel, Identifier::dateInspectorPanel},
    {Identifier::statisticsEndedDivider, Identifier::statisticsEndedDivider},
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
