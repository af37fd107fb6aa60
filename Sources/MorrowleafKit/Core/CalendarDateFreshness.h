#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include "Core/CalendarDate.h"
#include "Platform/Calendar.h"
#include "Platform/Instant.h"
#include "Platform/Task.h"
#include "Platform/Uuid.h"

#include <functional>
#include <optional>

// The current instant and a way to wait for a later one.
struct CalendarDateClock {
    std::function<Instant()> now;
    // Finishes once `target` is reached; fails with CancellationError when the wait is cancelled.
    std::function<Task<void>(Instant target)> waitUntil;

    // Waits on the monotonic clock for the seconds from `now()` to the target (none when already past).
    static CalendarDateClock system(std::function<Instant()> now);
};

// The one source of today. With a fixed today it always answers it; when today follows the clock it
// answers the day of the clock's instant and keeps one task that wakes at each day's end to publish the
// new day. Main thread only.
class CalendarDateFreshness : public QObject {
    Q_OBJECT

public:
    // One reading of the clock and today at that reading.
    struct Sample {
        Instant instant;
        CalendarDate calendarDate;
    };

    // Shortest wait of the end-of-day task, so that a clock standing still just before midnight
    // (a fixed current instant) re-arms once a second rather than continuously.
    static constexpr double minimumEndOfDayWait = 1.0;

    CalendarDateFreshness(Calendar calendar, CalendarDate initialDate, bool followsClock, CalendarDateClock clock,
                          QObject* parent = nullptr);
    ~CalendarDateFreshness() override;

    // Today, computed afresh from the clock on every read when following it; observers follow
    // publishedDateChanged, which fires only when a refresh finds a different day.
    CalendarDate currentDate() const;
    const CalendarDate& publishedDate() const { return m_publishedDate; }

    // Re-resolves today, publishes it when it changed and re-arms the end-of-day task.
    void refresh();
    // The clock's instant and today at it, without publishing or scheduling anything.
    Sample sample() const;
    // The day of `instant` in the calendar, with an era exactly when the fallback day has one.
    CalendarDate resolvedDate(Instant instant) const;

    const CalendarDateClock& clock() const { return m_clock; }
    const Calendar& calendar() const { return m_calendar; }
    bool followsClock() const { return m_followsClock; }

Q_SIGNALS:
    void publishedDateChanged(const CalendarDate& date);

private:
    void scheduleRefresh(Instant instant);
    void cancelScheduledRefresh();
    static Task<void> waitForEndOfDay(QPointer<CalendarDateFreshness> owner, Task<void> wait, Uuid scheduleID);

    Calendar m_calendar;
    CalendarDate m_fallbackDate;
    bool m_followsClock;
    CalendarDateClock m_clock;
    CalendarDate m_publishedDate;
    Task<void> m_refreshTask;
    // The clock's wait the refresh task is suspended on; cancelled with it.
    Task<void> m_refreshWait;
    std::optional<Uuid> m_scheduleID;
};
