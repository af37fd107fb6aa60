#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <optional>

// The platform's wake, clock-change and time-zone-change notifications, found by looking: every few seconds the
// wall clock is compared with the monotonic clock, which stops while the machine sleeps and does not follow a
// clock change, and the system time zone with the last one seen.
class SystemClockObserver : public QObject {
    Q_OBJECT

public:
    // A disagreement of the two clocks beyond this is a jump, not drift.
    static constexpr qint64 jumpToleranceMilliseconds = 1500;

    explicit SystemClockObserver(QObject* parent = nullptr,
                                 std::chrono::milliseconds interval = std::chrono::milliseconds(2000));

    // One look, with the readings given; the timer takes them from the system.
    void observe(qint64 wallMilliseconds, qint64 monotonicMilliseconds, const QByteArray& timeZone);

Q_SIGNALS:
    // The machine woke or the clock was set.
    void clockJumped();
    void timeZoneChanged();

private:
    QTimer m_timer;
    QElapsedTimer m_monotonic;
    std::optional<qint64> m_lastWall;
    std::optional<qint64> m_lastMonotonic;
    std::optional<QByteArray> m_lastTimeZone;
};
