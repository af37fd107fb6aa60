#include "Runtime/CalendarNavigationError.h"

CalendarNavigationError CalendarNavigationError::dateNotVisible(const CalendarDate& date) {
    CalendarNavigationError error(Case::dateNotVisible);
    error.m_date = date;
    return error;
}

CalendarNavigationError CalendarNavigationError::invalidMonth(const YearMonth& month) {
    CalendarNavigationError error(Case::invalidMonth);
    error.m_month = month;
    return error;
}

const char* CalendarNavigationError::what() const noexcept {
    return m_case == Case::dateNotVisible ? "CalendarNavigationError.dateNotVisible"
                                          : "CalendarNavigationError.invalidMonth";
}
