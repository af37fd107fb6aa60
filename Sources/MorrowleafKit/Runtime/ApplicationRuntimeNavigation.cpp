#include "Runtime/ApplicationRuntime.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Core/LocalPersistence.h"

namespace {

const std::string telemetryPromptContent = "匿名使用改进";

} // namespace

GregorianYearRange ApplicationRuntime::supportedGregorianYearRange() const {
    if (const auto range = m_monthPresentation->supportedGregorianYearRange(today())) {
        return *range;
    }
    // Today always has a day start in the supported calendars; should it not, the clock's year stands in.
    const std::int64_t year =
        m_monthPresentation->presentationCalendar().components(currentInstant()).year.value_or(2001);
    return GregorianYearRange{year - 49, year + 50};
}

std::optional<YearMonth> ApplicationRuntime::adjacentCalendarMonth(int offset) const {
    if (offset != 1 && offset != -1) {
        return std::nullopt;
    }
    const Calendar& calendar = m_monthPresentation->calendar();
    const auto interval = m_selectedMonth.representedInterval(calendar);
    if (!interval) {
        return std::nullopt;
    }
    const auto instant = offset < 0 ? calendar.addingDays(-1, interval->start) : std::optional(interval->end);
    if (!instant) {
        return std::nullopt;
    }
    const auto date = CalendarDate::from(*instant, calendar, m_selectedMonth.era.has_value());
    if (!date) {
        return std::nullopt;
    }
    return date->yearMonth();
}

bool ApplicationRuntime::canShowPreviousMonth() const {
    const auto month = adjacentCalendarMonth(-1);
    const auto selector = month ? calendarSelectorYearMonth(*month) : std::nullopt;
    return selector && supportedGregorianYearRange().contains(selector->year);
}

bool ApplicationRuntime::canShowNextMonth() const {
    const auto month = adjacentCalendarMonth(1);
    const auto selector = month ? calendarSelectorYearMonth(*month) : std::nullopt;
    return selector && supportedGregorianYearRange().contains(selector->year);
}

std::string ApplicationRuntime::monthTitle() const {
    return localizedMonthTitle(m_selectedMonth);
}

std::string ApplicationRuntime::presentedMainContent() const {
    if (m_productTelemetryParticipation == ProductTelemetryParticipation::undecided) {
        return telemetryPromptContent;
    }
    if (m_isSettingsPresented) {
        return "Settings";
    }
    if (m_isStatisticsPresented) {
        return std::string(AccessibilityLabels::statistics);
    }
    return std::string(label(m_selectedPage));
}

void ApplicationRuntime::select(PrimaryPage page) {
    if (m_activityPresetEditSession) {
        return;
    }
    if (page != PrimaryPage::calendar) {
        setSelectedCalendarDate(std::nullopt);
    }
    setSelectedPage(page);
}

void ApplicationRuntime::showPreviousMonth() {
    const auto month = adjacentCalendarMonth(-1);
    if (!month) {
        throw CalendarNavigationError::invalidMonth(m_selectedMonth);
    }
    selectCalendarMonth(*month);
}

void ApplicationRuntime::showNextMonth() {
    const auto month = adjacentCalendarMonth(1);
    if (!month) {
        throw CalendarNavigationError::invalidMonth(m_selectedMonth);
    }
    selectCalendarMonth(*month);
}

void ApplicationRuntime::showToday() {
    if (m_selectedCalendarDate) {
        return;
    }
    setSelectedMonth(today().yearMonth());
}

void ApplicationRuntime::selectCalendarMonth(const YearMonth& month) {
    if (m_selectedCalendarDate) {
        return;
    }
    if (!month.representedInterval(m_monthPresentation->calendar())) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    const auto selector = calendarSelectorYearMonth(month);
    if (!selector || !supportedGregorianYearRange().contains(selector->year)) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    setSelectedMonth(month);
}

VisibleCalendarMonth ApplicationRuntime::calendarMonth() const {
    snapshotIndex();
    return m_monthPresentation->calendarMonth(m_selectedMonth, snapshot(), today(), &m_snapshotIndex->months,
                                              CalendarMonthLines::all, &m_snapshotIndex->lines);
}

VisibleCalendarMonth ApplicationRuntime::presentedCalendarMonth(bool isFullScreen) const {
    snapshotIndex();
    return m_monthPresentation->calendarMonth(m_selectedMonth, snapshot(), today(), &m_snapshotIndex->months,
                                              isFullScreen ? CalendarMonthLines::presentedFullScreen
                                                           : CalendarMonthLines::presentedInWindow,
                                              &m_snapshotIndex->lines);
}

std::string ApplicationRuntime::localizedMonthTitle(const YearMonth& month) const {
    return m_monthPresentation->localizedMonthTitle(month);
}

std::string ApplicationRuntime::localizedDateTitle(const CalendarDate& date) const {
    return m_monthPresentation->localizedDateTitle(date);
}

std::optional<YearMonth> ApplicationRuntime::calendarSelectorYearMonth(const YearMonth& month) const {
    return m_monthPresentation->calendarSelectorYearMonth(month);
}

std::vector<CalendarYearChoice> ApplicationRuntime::recentYearChoices() const {
    return m_monthPresentation->recentYearChoices(supportedGregorianYearRange());
}

std::vector<CalendarMonthChoice> ApplicationRuntime::calendarMonthChoices(const CalendarYearChoice& yearChoice) const {
    return m_monthPresentation->calendarMonthChoices(yearChoice);
}
