/*
 * Compares each reading of the clocks and the time zone with the one before it and signals a
 * difference. The timer and the constructor both go through observe, which holds all the state
 * between looks.
 */
#include "Views/Shell/SystemClockObserver.h"

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>

SystemClockObserver::SystemClockObserver(QObject* parent, std::chrono::milliseconds interval) : QObject(parent) {
    m_monotonic.start();
    m_timer.setTimerType(Qt::CoarseTimer);
    m_timer.setInterval(interval);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        observe(QDateTime::currentMSecsSinceEpoch(), m_monotonic.elapsed(), QTimeZone::systemTimeZoneId());
    });
    // This first look only stores a baseline: with nothing to compare against, no signal is sent.
    observe(QDateTime::currentMSecsSinceEpoch(), m_monotonic.elapsed(), QTimeZone::systemTimeZoneId());
    m_timer.start();
}

void SystemClockObserver::observe(qint64 wallMilliseconds, qint64 monotonicMilliseconds, const QByteArray& timeZone) {
    // If the wall clock gains 3602000 ms while the monotonic clock gains 2000, they disagree by
    // 3600000, a jump. Gains of 2010 and 2000 are drift.
    const bool jumped = m_lastWall && m_lastMonotonic &&
                        std::llabs((wallMilliseconds - *m_lastWall) - (monotonicMilliseconds - *m_lastMonotonic)) >
                            jumpToleranceMilliseconds;
    const bool zoneChanged = m_lastTimeZone && *m_lastTimeZone != timeZone;
    m_lastWall = wallMilliseconds;
    m_lastMonotonic = monotonicMilliseconds;
    m_lastTimeZone = timeZone;
    if (jumped) {
        Q_EMIT clockJumped();
    }
    if (zoneChanged) {
        Q_EMIT timeZoneChanged();
    }
}
