#pragma once

#include "Core/CalendarDate.h"

#include <exception>
#include <optional>

// A day or month the calendar cannot show. Carries no user text: views ignore it.
class CalendarNavigationError : public std::exception {
public:
    enum class Case { dateNotVisible, invalidMonth };

    // The date is not one of the shown grid's days.
    static CalendarNavigationError dateNotVisible(const CalendarDate& date);
    // The month lies outside the supported years or has no days in the configured calendar.
    static CalendarNavigationError invalidMonth(const YearMonth& month);

    Case errorCase() const { return m_case; }
    // The payload of dateNotVisible, else absent.
    const std::optional<CalendarDate>& date() const { return m_date; }
    // The payload of invalidMonth, else absent.
    const std::optional<YearMonth>& month() const { return m_month; }
    const char* what() const noexcept override;

    bool operator==(const CalendarNavigationError& other) const {
        return m_case == other.m_case && m_date == other.m_date && m_month == other.m_month;
    }

private:
    explicit CalendarNavigationError(Case errorCase) : m_case(errorCase) {}

    Case m_case;
    std::optional<CalendarDate> m_date;
    std::optional<YearMonth> m_month;
};
