#pragma once

#include <string>
#include <unicode/locid.h>

namespace CalendarLocale {

// The ICU locale of a calendar: the identifier's locale with the calendar system as its keyword. Any text is accepted
// as an identifier: one ICU cannot make a locale of falls back to ICU's root locale, as an unknown language does.
icu::Locale usable(const std::string& localeIdentifier, const std::string& calendarIdentifier);

} // namespace CalendarLocale
