#pragma once

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <chrono>
#include <functional>

// Runs the event loop until `condition` holds or `timeout` passes; true when it held.
inline bool runEventLoopUntil(const std::function<bool()>& condition,
                              std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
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
template <typename T> T awaitTask(const Task<T>& task, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    if (!runEventLoopUntil([&] { return task.isDone(); }, timeout)) {
        throw std::runtime_error("The task did not finish in time");
    }
    return task.result();
}
