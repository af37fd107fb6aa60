#pragma once

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

// Waits on a state, not on a time: the bound only ends a wait for something that is not coming, so it is
// generous enough for a busy machine running a sanitized build.
inline constexpr std::chrono::milliseconds stateWaitBound = std::chrono::seconds(60);

// Runs the event loop until `condition` holds or `timeout` passes; true when it held.
inline bool runEventLoopUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = stateWaitBound) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > timeout.count()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Runs the event loop for a while, whatever happens.
inline void runEventLoopFor(std::chrono::milliseconds duration) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < duration.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
}

// Waits for a task to finish and returns its result (rethrowing its error).
template <typename T> T awaitTask(const Task<T>& task, std::chrono::milliseconds timeout = stateWaitBound) {
    if (!runEventLoopUntil([&] { return task.isDone(); }, timeout)) {
        throw std::runtime_error("The task did not finish in time");
    }
    return task.result();
}
