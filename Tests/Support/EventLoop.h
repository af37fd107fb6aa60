#pragma once

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <functional>

// Waits on a state, not on a time: the bound only ends a wait for something that is not coming, so it is
// generous enough for a busy machine running a sanitized build.
inline constexpr std::chrono::milliseconds stateWaitBound = std::chrono::seconds(60);

// A timer that wakes the event loop every few milliseconds while a test waits in it, so that the test looks at what
// it waits for that often and sleeps in between. processEvents with a time limit never sleeps (it drops
// WaitForMoreEvents): a wait through it kept a core busy, which the programs and tests beside it needed.
class EventLoopTick {
public:
    EventLoopTick() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.start(std::chrono::milliseconds(5));
    }

    // Handles what has come, sleeping until something comes when nothing has: at most until the next tick.
    void waitForEvents() const {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

private:
    QTimer m_timer;
};

// Runs the event loop until `condition` holds or `timeout` passes; true when it held.
inline bool runEventLoopUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = stateWaitBound) {
    QElapsedTimer elapsed;
    elapsed.start();
    const EventLoopTick tick;
    while (!condition()) {
        if (elapsed.elapsed() > timeout.count()) {
            return false;
        }
        tick.waitForEvents();
    }
    return true;
}

// Runs the event loop for a while, whatever happens.
inline void runEventLoopFor(std::chrono::milliseconds duration) {
    QElapsedTimer elapsed;
    elapsed.start();
    const EventLoopTick tick;
    while (elapsed.elapsed() < duration.count()) {
        tick.waitForEvents();
    }
}

// Waits for a task to finish and returns its result (rethrowing its error).
template <typename T> T awaitTask(const Task<T>& task, std::chrono::milliseconds timeout = stateWaitBound) {
    if (!runEventLoopUntil([&] { return task.isDone(); }, timeout)) {
        throw std::runtime_error("The task did not finish in time");
    }
    return task.result();
}
