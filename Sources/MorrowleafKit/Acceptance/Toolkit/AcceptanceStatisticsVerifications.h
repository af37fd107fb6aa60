#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"
#include "Platform/Task.h"

#include <QSizeF>
#include <vector>

class ApplicationRuntime;
class QAbstractScrollArea;
class QWidget;

// End-to-end checks of the statistics page: that its one scroll view scrolls the page, and that the picker's cells
// and today footer take a click in their padding. The caller shows the page first (in the monthly range for the
// picker); neither opens it. Each throws its first failure and leaves the page as that failure found it. Main thread
// only; they suspend only in their pauses and waits.
namespace AcceptanceProcessReporter {

// Scrolls the page 160 points down, requires the heading to rise more than 100 points on screen, scrolls back and
// requires it within 1 point of where it was. mainWindowUnavailable without a visible main window;
// statisticsScrollUnavailable unless the window holds exactly one scroll view with more than 100 points to scroll and
// the heading is there; applicationRegionFrameUnavailable("statistics-heading") or queryFailed when the heading cannot
// be placed at first; interactionTimedOut when it does not move as required.
Task<void> verifyStatisticsPageScrolling(AcceptanceTiming timing = AcceptanceTiming::real());

// Opens the picker three times and clicks in the padding of an unselected month cell, of an unselected supported
// year cell (the picker keeping its size from the month page to the year page), of that year's December and of the
// today footer, each time waiting for the runtime to show the click's effect. controlNotReady("Month") or
// controlNotReady("Year") when there is no cell to click; applicationRegionFrameUnavailable("statistics-month-picker
// stable size") when the picker's size changes; interactionFailed(<the click>, "timed out") when a click has no effect;
// the errors of the presses and clicks.
Task<void> verifyStatisticsPickerPaddedTargets(ApplicationRuntime& runtime,
                                               AcceptanceTiming timing = AcceptanceTiming::real());

// The picker's rendered size. controlNotFound("statistics-month-picker") when it is not open;
// applicationRegionFrameUnavailable("statistics-month-picker") without a size; queryFailed for a failed read.
QSizeF statisticsPickerSize();

// The scroll views on screen under the view: the view itself when it is one (what it holds is not searched), else
// those of its shown children in order. Hidden views and other windows are passed over.
std::vector<QAbstractScrollArea*> descendantScrollViews(QWidget* view);

} // namespace AcceptanceProcessReporter
