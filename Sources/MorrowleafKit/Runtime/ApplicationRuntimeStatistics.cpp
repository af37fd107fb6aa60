#include "Runtime/ApplicationRuntime.h"

#include "Core/LocalPersistence.h"

#include <algorithm>

void ApplicationRuntime::setStatisticsPresented(bool presented) {
    assign(m_isStatisticsPresented, presented, &ApplicationRuntime::isStatisticsPresentedChanged);
}

void ApplicationRuntime::setStatisticsOrigin(const std::optional<PrimaryPage>& origin) {
    assign(m_statisticsOrigin, origin, &ApplicationRuntime::statisticsOriginChanged);
}

void ApplicationRuntime::setSelectedStatisticsMode(StatisticsMode mode) {
    assign(m_selectedStatisticsMode, mode, &ApplicationRuntime::selectedStatisticsModeChanged);
}

void ApplicationRuntime::setSelectedStatisticsMonth(const YearMonth& month) {
    assign(m_selectedStatisticsMonth, month, &ApplicationRuntime::selectedStatisticsMonthChanged);
}

void ApplicationRuntime::setStatisticsPickerMode(StatisticsPickerMode mode) {
    assign(m_statisticsPickerMode, mode, &ApplicationRuntime::statisticsPickerModeChanged);
}

void ApplicationRuntime::setStatisticsPickerDisplayedYear(std::int64_t year) {
    assign(m_statisticsPickerDisplayedYear, year, &ApplicationRuntime::statisticsPickerDisplayedYearChanged);
}

void ApplicationRuntime::setStatisticsPickerYearBlockStart(std::int64_t start) {
    assign(m_statisticsPickerYearBlockStart, start, &ApplicationRuntime::statisticsPickerYearBlockStartChanged);
}

void ApplicationRuntime::resetStatisticsPickerPosition() {
    // Every statistics month the runtime stores has a Gregorian month; should one not, today's year stands in.
    const auto selector = calendarSelectorYearMonth(m_selectedStatisticsMonth);
    const std::int64_t year = selector ? selector->year : supportedGregorianYearRange().lowerBound + 49;
    setStatisticsPickerMode(StatisticsPickerMode::month);
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerYearBlockStart(yearBlockStart(year));
}

void ApplicationRuntime::showStatistics() {
    if (m_activityPresetEditSession || m_isStatisticsPresented) {
        return;
    }
    setSelectedCalendarDate(std::nullopt);
    setStatisticsOrigin(m_selectedPage);
    setSelectedStatisticsMode(StatisticsMode::monthly);
    setSelectedStatisticsMonth(m_selectedMonth);
    setStatisticsPickerPresented(false);
    resetStatisticsPickerPosition();
    setStatisticsPresented(true);
    captureProductTelemetryEvent(ProductTelemetryEventName::statisticsOpened);
}

void ApplicationRuntime::dismissStatistics() {
    setStatisticsPresented(false);
    setStatisticsOrigin(std::nullopt);
    setStatisticsPickerPresented(false);
}

void ApplicationRuntime::selectStatisticsMode(StatisticsMode mode) {
    setSelectedStatisticsMode(mode);
    if (mode != StatisticsMode::monthly) {
        setStatisticsPickerPresented(false);
    }
}

void ApplicationRuntime::selectStatisticsMonth(const YearMonth& month) {
    if (!month.representedInterval(m_monthPresentation->calendar())) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    const auto selector = calendarSelectorYearMonth(month);
    if (!selector || !supportedGregorianYearRange().contains(selector->year)) {
        throw CalendarNavigationError::invalidMonth(month);
    }
    setSelectedStatisticsMonth(month);
}

std::string ApplicationRuntime::statisticsReturnLabel() const {
    return "Back to " + std::string(label(m_statisticsOrigin.value_or(m_selectedPage)));
}

void ApplicationRuntime::showStatisticsPicker() {
    if (!m_isStatisticsPresented || m_selectedStatisticsMode != StatisticsMode::monthly) {
        return;
    }
    resetStatisticsPickerPosition();
    setStatisticsPickerPresented(true);
}

void ApplicationRuntime::showStatisticsPickerYears() {
    if (!m_isStatisticsPickerPresented) {
        return;
    }
    setStatisticsPickerMode(StatisticsPickerMode::year);
    setStatisticsPickerYearBlockStart(yearBlockStart(m_statisticsPickerDisplayedYear));
}

void ApplicationRuntime::selectStatisticsPickerYear(std::int64_t year) {
    if (!m_isStatisticsPickerPresented || m_statisticsPickerMode != StatisticsPickerMode::year ||
        !supportedGregorianYearRange().contains(year)) {
        return;
    }
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerMode(StatisticsPickerMode::month);
}

void ApplicationRuntime::selectStatisticsPickerMonth(std::int64_t month) {
    const auto refusal =
        CalendarNavigationError::invalidMonth({std::nullopt, m_statisticsPickerDisplayedYear, month, false});
    if (!m_isStatisticsPickerPresented || m_statisticsPickerMode != StatisticsPickerMode::month) {
        throw refusal;
    }
    const auto years = recentYearChoices();
    const auto yearChoice = std::find_if(years.begin(), years.end(), [&](const CalendarYearChoice& choice) {
        return choice.year == m_statisticsPickerDisplayedYear;
    });
    if (yearChoice == years.end()) {
        throw refusal;
    }
    // A lunisolar month listed under one Gregorian month may have its middle in the month before or after.
    const Calendar& calendar = m_monthPresentation->calendar();
    for (const auto& choice : calendarMonthChoices(*yearChoice)) {
        const auto interval = choice.yearMonth.representedInterval(calendar);
        if (!interval) {
            continue;
        }
        const Instant middle = interval->start.addingSeconds(
            (interval->end.secondsSinceReferenceDate - interval->start.secondsSinceReferenceDate) / 2);
        const auto date = CalendarDate::from(middle, m_monthPresentation->presentationCalendar(), false);
        if (date && date->month == month) {
            selectStatisticsMonth(choice.yearMonth);
            setStatisticsPickerPresented(false);
            return;
        }
    }
    throw refusal;
}

void ApplicationRuntime::selectTodayInStatisticsPicker() {
    if (!m_isStatisticsPickerPresented) {
        return;
    }
    setSelectedStatisticsMonth(today().yearMonth());
    setStatisticsPickerPresented(false);
}

void ApplicationRuntime::moveStatisticsPicker(std::int64_t step) {
    if (!m_isStatisticsPickerPresented || (step != 1 && step != -1)) {
        return;
    }
    const auto range = supportedGregorianYearRange();
    if (m_statisticsPickerMode == StatisticsPickerMode::year) {
        const std::int64_t start = m_statisticsPickerYearBlockStart + 20 * step;
        if (start > range.upperBound || start + 19 < range.lowerBound) {
            return;
        }
        setStatisticsPickerYearBlockStart(start);
        return;
    }
    const std::int64_t year = m_statisticsPickerDisplayedYear + step;
    if (!range.contains(year)) {
        return;
    }
    setStatisticsPickerDisplayedYear(year);
    setStatisticsPickerYearBlockStart(yearBlockStart(year));
}

void ApplicationRuntime::dismissStatisticsPicker() {
    setStatisticsPickerPresented(false);
}

std::vector<VisibleStatisticsRow> ApplicationRuntime::monthlyStatisticsRows() const {
    return m_statisticsPresentation->monthlyStatisticsRows(snapshot(), m_selectedStatisticsMonth, today(),
                                                           &statisticsRecordIndex());
}

const StatisticsPresentation::LifetimeStatistics& ApplicationRuntime::lifetimeStatistics() const {
    // The index follows the last change, and the tally with it.
    (void)snapshotIndex();
    const std::uint64_t generation = m_persistence->snapshotGeneration();
    const CalendarDate currentDay = today();
    if (!m_lifetimeStatistics || m_lifetimeStatistics->generation != generation ||
        m_lifetimeStatistics->tally.today() != currentDay) {
        m_lifetimeStatistics.reset();
        m_lifetimeStatistics.emplace(
            LifetimeStatistics{generation, m_statisticsPresentation->lifetimeTally(snapshot(), currentDay), {}});
    }
    auto& reading = m_lifetimeStatistics->reading;
    if (!reading) {
        reading = m_statisticsPresentation->lifetimeStatistics(m_lifetimeStatistics->tally);
    }
    return *reading;
}

std::vector<VisibleStatisticsRow> ApplicationRuntime::lifetimeStatisticsRows() const {
    return lifetimeStatistics().rows;
}

VisibleStatisticsSummary ApplicationRuntime::statisticsSummary() const {
    if (m_selectedStatisticsMode == StatisticsMode::monthly) {
        return m_statisticsPresentation->statisticsSummary(
            m_selectedStatisticsMode, snapshot(), m_selectedStatisticsMonth, today(), &statisticsRecordIndex());
    }
    return lifetimeStatistics().summary;
}

std::string ApplicationRuntime::statisticsHeading() const {
    return m_statisticsPresentation->statisticsHeading(m_selectedStatisticsMode, m_selectedStatisticsMonth);
}

std::optional<VisibleStatisticsPicker> ApplicationRuntime::statisticsPicker() const {
    const StatisticsPickerState state{m_isStatisticsPickerPresented, m_statisticsPickerMode,
                                      m_statisticsPickerDisplayedYear, m_statisticsPickerYearBlockStart};
    return m_statisticsPresentation->statisticsPicker(state, m_selectedStatisticsMonth, supportedGregorianYearRange());
}

std::int64_t ApplicationRuntime::yearBlockStart(std::int64_t year) {
    const std::int64_t remainder = year % 20;
    return year - (remainder < 0 ? remainder + 20 : remainder);
}
