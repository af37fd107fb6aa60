#pragma once

#include "Platform/Calendar.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Formats instants with a calendar's system, locale and time zone, over ICU.
// Safe to use from several threads: formatting is serialised.
class DateFormatter {
public:
    // The locale's own pattern for a template such as "yMMM" or "yMMMdEEEE".
    static DateFormatter fromTemplate(const Calendar& calendar, std::string_view dateTemplate);
    static DateFormatter withPattern(const Calendar& calendar, std::string_view pattern);

    DateFormatter(DateFormatter&&) noexcept;
    DateFormatter& operator=(DateFormatter&&) noexcept;
    ~DateFormatter();

    std::string string(Instant instant) const;
    const std::string& pattern() const;

    // Symbol lists of the formatter's locale and calendar; weekdays start with Sunday.
    std::vector<std::string> shortWeekdaySymbols() const;
    std::vector<std::string> weekdaySymbols() const;
    std::vector<std::string> shortMonthSymbols() const;
    std::vector<std::string> monthSymbols() const;

private:
    struct Implementation;
    explicit DateFormatter(std::unique_ptr<Implementation> implementation);
    std::unique_ptr<Implementation> m_implementation;
};
