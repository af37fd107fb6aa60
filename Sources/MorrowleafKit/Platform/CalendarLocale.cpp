#include "Platform/CalendarLocale.h"

// A bogus locale (a language part ICU cannot hold, such as twelve letters) must never reach ICU's constructors.
icu::Locale CalendarLocale::usable(const std::string& localeIdentifier, const std::string& calendarIdentifier) {
    icu::Locale locale(localeIdentifier.c_str());
    if (locale.isBogus()) {
        locale = icu::Locale::getRoot();
    }
    UErrorCode status = U_ZERO_ERROR;
    locale.setKeywordValue("calendar", calendarIdentifier.c_str(), status);
    if (U_FAILURE(status) || locale.isBogus()) {
        locale = icu::Locale::getRoot();
        status = U_ZERO_ERROR;
        locale.setKeywordValue("calendar", calendarIdentifier.c_str(), status);
    }
    return locale;
}
