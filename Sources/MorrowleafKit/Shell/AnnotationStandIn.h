#pragma once

// TEMPORARY: stands in for the civil-date annotation of Core/CalendarAnnotationPresentation.h until that lands.
// Delete this file and AnnotationStandIn.cpp, and include Core/CalendarAnnotationPresentation.h instead.

#include "Core/CalendarAnnotationPresentation.h"

#include <cstdint>

namespace CalendarAnnotationPresentation {

// The annotation of a Gregorian civil date (year, month 1-12, day 1-31).
VisibleCalendarAnnotation annotation(std::int64_t gregorianYear, std::int64_t gregorianMonth,
                                     std::int64_t gregorianDay);

} // namespace CalendarAnnotationPresentation
