#pragma once

#include "Core/CalendarDate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The text forms of acceptance values as a failure report prints them: type names with their module, texts as
// quoted literals, lists in brackets. Test drivers search these texts, so their shape is fixed.
namespace AcceptanceDebugText {

// "MorrowleafKit." followed by the type name.
std::string qualified(std::string_view typeName);
// In double quotes; a backslash before a double quote or a backslash, escapes for control characters, every other
// character unchanged.
std::string quoted(std::string_view text);
// The quoted texts in brackets, separated by ", "; an empty list is "[]".
std::string quotedList(const std::vector<std::string>& texts);
// The shortest decimal that reads back as the same number, with ".0" on whole numbers.
std::string number(double value);
// An optional payload: "nil" when absent, else "Optional(" and the value.
std::string optional(const std::optional<std::string>& valueText);

// "MorrowleafKit.CalendarDate(era: nil, year: 2026, month: 9, day: 14, isLeapMonth: false)"; a month likewise.
std::string calendarDate(const CalendarDate& date);
std::string yearMonth(const YearMonth& month);

} // namespace AcceptanceDebugText
