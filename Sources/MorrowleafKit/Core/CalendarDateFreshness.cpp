/*
 * Keeps a published calendar date in step with a clock: a refresh resolves today's date, signals
 * when it changed and then schedules one wait for the end of the day, whose coroutine calls
 * refresh again. One schedule is current at a time, marked by its ID, and a coroutine acts only
 * while that ID still matches. When the clock is not followed, the initial date is returned and
 * nothing is scheduled.
 */
#include "Core/CalendarDateFreshness.h"

#include <algorithm>
#include <cmath>

namespace {

Task<void> sleepUntil(std::function<Instant()> now, Instant target) {
    // Tasks of this layer run on the main thread, so the clock is read there.
    const double seconds = target.secondsSince(now());
    // A target already past, or a distance that is not finite, waits zero seconds.
    co_await sleepFor(std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0);
}

} // namespace

CalendarDateClock CalendarDateClock::system(std::function<Instant()> now) {
    CalendarDateClock clock;
    clock.now = now;
    clock.waitUntil = [now](Instant target) { return sleepUntil(now, target); };
    return clock;
}

CalendarDateFreshness::CalendarDateFreshness(Calendar calendar, CalendarDate initialDate, bool followsClock,
                                             CalendarDateClock clock, QObject* parent)
    : QObject(parent), m_calendar(std::move(calendar)), m_fallbackDate(initialDate), m_followsClock(followsClock),
      m_clock(std::move(clock)), m_publishedDate(std::move(initialDate)) {
    if (m_followsClock) {
        refresh();
    }
}

CalendarDateFreshness::~CalendarDateFreshness() {
    cancelScheduledRefresh();
}

CalendarDate CalendarDateFreshness::currentDate() const {
    if (!m_followsClock) {
        return m_fallbackDate;
    }
    return resolvedDate(m_clock.now());
}

void CalendarDateFreshness::refresh() {
    if (!m_followsClock) {
        return;
    }
    // One reading serves both the date and the schedule, so midnight cannot fall between them.
    const Instant instant = m_clock.now();
    CalendarDate date = resolvedDate(instant);
    if (date != m_publishedDate) {
        m_publishedDate = std::move(date);
        Q_EMIT publishedDateChanged(m_publishedDate);
    }
    scheduleRefresh(instant);
}

CalendarDateFreshness::Sample CalendarDateFreshness::sample() const {
    const Instant instant = m_clock.now();
    return Sample{instant, resolvedDate(instant)};
}

CalendarDate CalendarDateFreshness::resolvedDate(Instant instant) const {
    if (!m_followsClock) {
        return m_fallbackDate;
    }
    // Keeps the era only if the initial date has one, so both compare equal on the same day.
    return CalendarDate::from(instant, m_calendar, m_fallbackDate.era.has_value()).value_or(m_fallbackDate);
}

void CalendarDateFreshness::cancelScheduledRefresh() {
    // The task goes first, so that it already counts as cancelled if the end of its wait resumes
    // it. Resetting the ID stops one that gets through anyway.
    m_refreshTask.cancel();
    m_refreshWait.cancel();
    m_refreshTask = Task<void>();
    m_refreshWait = Task<void>();
    m_scheduleID.reset();
}

void CalendarDateFreshness::scheduleRefresh(Instant instant) {
    cancelScheduledRefresh();
    const auto day = m_calendar.dayInterval(instant);
    if (!day || !(day->end > instant)) {
        return;
    }
    // Near midnight the minimum wait wins, which keeps refreshes from following one another at
    // once.
    const Instant target = std::max(day->end, instant.addingSeconds(minimumEndOfDayWait));
    const Uuid scheduleID = Uuid::random();
    m_scheduleID = scheduleID;
    m_refreshWait = m_clock.waitUntil(target);
    m_refreshTask = waitForEndOfDay(QPointer<CalendarDateFreshness>(this), m_refreshWait, scheduleID);
}

Task<void> CalendarDateFreshness::waitForEndOfDay(QPointer<CalendarDateFreshness> owner, Task<void> wait,
                                                  Uuid scheduleID) {
    try {
        // A wait that finished at once still resumes from the event loop, never inside scheduleRefresh.
        if (wait.isDone()) {
            co_await yieldToEventLoop();
        }
        co_await wait;
    } catch (...) {
        co_return;
    }
    // A replaced or cancelled schedule, or a gone owner, ends here without touching anything.
    // Kept out of the if condition: GCC 12 miscompiles a co_await there (the task crashes on resumption).
    const bool cancelled = co_await isTaskCancelled();
    if (cancelled) {
        co_return;
    }
    if (!owner || owner->m_scheduleID != scheduleID) {
        co_return;
    }
    // Both handles are dropped first, since refresh schedules anew and would otherwise cancel the
    // very task that is running.
    owner->m_refreshTask = Task<void>();
    owner->m_refreshWait = Task<void>();
    owner->refresh();
}
