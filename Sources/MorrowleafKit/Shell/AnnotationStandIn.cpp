// TEMPORARY: see AnnotationStandIn.h. Every day reads as the first lunar day.
#include "Shell/AnnotationStandIn.h"

VisibleCalendarAnnotation CalendarAnnotationPresentation::annotation(std::int64_t, std::int64_t, std::int64_t) {
    return VisibleCalendarAnnotation{"初一", "农历初一", CalendarAnnotationKind::lunarDate};
}
