#include "Platform/Task.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <cmath>
#include <limits>
#include <utility>

void postToMainThread(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

namespace {

QThreadPool* workers = nullptr;

} // namespace

QThreadPool& backgroundWorkers() {
    if (workers == nullptr) {
        workers = new QThreadPool();
        // The workers end with the application, not after it: a worker that painted text holds Qt font caches of its
        // own, which must go while Qt's fonts are still there.
        qAddPostRoutine([] { delete std::exchange(workers, nullptr); });
    }
    return *workers;
}

namespace TaskDetail {

void StateBase::finish() {
    done = true;
    cancelHandler = nullptr;
    auto pending = std::move(waiters);
    waiters.clear();
    for (auto& waiter : pending) {
        postToMainThread(std::move(waiter));
    }
}

void StateBase::cancel() {
    if (cancelled || done) {
        return;
    }
    cancelled = true;
    if (auto handler = std::move(cancelHandler)) {
        cancelHandler = nullptr;
        handler();
    }
}

void StateBase::addWaiter(std::function<void()> waiter) {
    if (done) {
        postToMainThread(std::move(waiter));
    } else {
        waiters.push_back(std::move(waiter));
    }
}

void StateBase::abandon() {
    cancelHandler = nullptr;
    exception = std::make_exception_ptr(CancellationError());
    // Without an event loop to run them, the waiters' wake-ups go too, and their frames with them.
    finish();
}

Resumption::Resumption(std::coroutine_handle<> handle) : m_handle(handle), m_thread(std::this_thread::get_id()) {}

Resumption::~Resumption() {
    if (!m_resumed && m_thread == std::this_thread::get_id()) {
        m_handle.destroy();
    }
}

void Resumption::operator()() {
    if (!m_resumed) {
        m_resumed = true;
        m_handle.resume();
    }
}

} // namespace TaskDetail

namespace {

// Arms `timer` for what is left until `deadline`; QTimer intervals are limited to int milliseconds.
void arm(QTimer* timer, std::chrono::steady_clock::time_point deadline) {
    const auto remaining = std::chrono::duration<double, std::milli>(deadline - std::chrono::steady_clock::now());
    const double milliseconds = std::ceil(std::max(0.0, remaining.count()));
    timer->start(static_cast<int>(std::min(milliseconds, static_cast<double>(std::numeric_limits<int>::max()))));
}

} // namespace

void SleepAwaiter::suspend(std::coroutine_handle<> handle) {
    auto resumption = std::make_shared<TaskDetail::Resumption>(handle);
    if (m_state->cancelled) {
        postToMainThread([resumption] { (*resumption)(); });
        return;
    }
    const auto seconds = std::isfinite(m_seconds) ? std::max(0.0, m_seconds) : 0.0;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(std::min(seconds, 1.0e9)));
    QPointer<QTimer> timer = new QTimer(QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, deadline, resumption] {
        if (std::chrono::steady_clock::now() < deadline) {
            arm(timer, deadline);
            return;
        }
        timer->deleteLater();
        (*resumption)();
    });
    // Held weakly: the task's own state must not keep its frame.
    m_state->cancelHandler = [timer, wake = std::weak_ptr<TaskDetail::Resumption>(resumption)] {
        if (auto pending = wake.lock()) {
            postToMainThread([pending] { (*pending)(); });
        }
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    };
    arm(timer, deadline);
}

void SleepAwaiter::await_resume() {
    m_state->cancelHandler = nullptr;
    if (m_state->cancelled) {
        throw CancellationError();
    }
}
