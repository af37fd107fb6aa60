#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Acceptance/VisibleElementFrame.h"
#include "Core/ActivityRecord.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"
#include "Presentation/Sharing/VisibleElementSize.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The geometry the screen really shows, read through the accessibility tree by identifier: the calendar's day cells
// and activity lines, the texts of its content, and the frames of the statistics page's and the application's named
// regions. Each measurement resolves all its identifiers in one walk, then reads the elements one by one; when
// several elements carry an identifier, the first in walk order counts. Main thread only.
namespace AcceptanceProcessReporter {

// The lines are measured once they have had this long to settle.
inline constexpr std::chrono::milliseconds activityLineSettleTime{300};

struct NamedRegion {
    std::string_view name;
    std::string_view identifier;
};
// The three statistics regions, and the application regions of the report by name.
extern const std::array<NamedRegion, 3> statisticsRegions;
extern const std::array<NamedRegion, 36> applicationRegions;

// The size of each day's cell under the day's identifier; calendarDayCellNotFound or
// calendarDayCellSizeUnavailable for the first day that fails.
std::map<std::string, VisibleElementSize> renderedDayCellSizes(const std::vector<VisibleCalendarDay>& days);
// The frame of each line under its identifier, after a pause when there are lines; activityLineNotFound,
// activityLineSizeUnavailable or activityLinePositionUnavailable for the first that fails.
Task<std::map<std::string, VisibleElementFrame>>
renderedActivityLineFrames(std::vector<VisibleActivityLine> lines, AcceptanceTiming timing = AcceptanceTiming::real());
// The labels of each day's cell, then of each day's lines and overflow marker, in order with repeats;
// calendarContentNotFound for the first element missing.
std::vector<std::string> renderedCalendarContentAccessibilityTexts(const std::vector<VisibleCalendarDay>& days);
// "mode", "list" and "rules", all three or statisticsRegionNotFound / statisticsRegionFrameUnavailable.
std::map<std::string, VisibleElementFrame> renderedStatisticsRegionFrames();
// The application regions on screen by name, with "activity-row:first" for the first row and
// "activity-row:editing" for the edited one when given; a region not on screen is left out.
// applicationRegionFrameUnavailable(name) for one on screen whose frame cannot be read.
std::map<std::string, VisibleElementFrame>
renderedApplicationRegionFrames(const std::vector<Uuid>& activityRowIDs,
                                const std::optional<Uuid>& editedActivityRowID);

} // namespace AcceptanceProcessReporter
