#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// Asynchronous operations as C++20 coroutines resumed from the Qt event loop of the main thread.
//
// A Task starts at once and runs until its first suspension; dropping the Task does not stop it.
// Cancellation is a flag: a pending sleep wakes at once, and every suspension point of this layer
// throws CancellationError when it resumes in a cancelled task.
// A suspended task belongs to what will wake it (its timer, its posted call, the task it awaits): when that goes
// without waking it, as when the application ends with the task still waiting, the task is freed where it stands,
// running none of its code, and whoever awaits it hears CancellationError.

class CancellationError : public std::exception {
public:
    const char* what() const noexcept override { return "The task was cancelled"; }
};

// Runs `work` on the main thread's event loop, later; callable from any thread.
void postToMainThread(std::function<void()> work);

// The threads that run `runInBackground` work. Not Qt's global pool: the raster paint engine splits the main
// thread's larger translucent fills over that pool and waits for them, so a long render there would hold up
// every such paint of the window until it ended.
QThreadPool& backgroundWorkers();

namespace TaskDetail {

struct StateBase {
    bool done = false;
    bool cancelled = false;
    std::exception_ptr exception;
    std::vector<std::function<void()>> waiters;
    // Set by the suspension in progress, so that cancelling can wake it early.
    std::function<void()> cancelHandler;

    void finish();
    void cancel();
    void addWaiter(std::function<void()> waiter);
    // The task was freed before it finished: it finishes as cancelled.
    void abandon();
};

template <typename T> struct State : StateBase { std::optional<T> value; };
template <> struct State<void> : StateBase {};

template <typename T> struct PromiseBase {
    std::shared_ptr<State<T>> state = std::make_shared<State<T>>();
    // Only a frame freed while suspended goes without finishing.
    ~PromiseBase() {
        if (!state->done) {
            state->abandon();
        }
    }
    std::shared_ptr<StateBase> baseState() const { return state; }
    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() {
        state->exception = std::current_exception();
        state->finish();
    }
};

template <typename T> struct Promise : PromiseBase<T> {
    template <typename Value> void return_value(Value&& value) {
        this->state->value.emplace(std::forward<Value>(value));
        this->state->finish();
    }
};

template <> struct Promise<void> : PromiseBase<void> {
    void return_void() { this->state->finish(); }
};

// The result of a finished task; rethrows its error.
template <typename T> T resultOf(const State<T>& state) {
    if (state.exception) {
        std::rethrow_exception(state.exception);
    }
    if constexpr (!std::is_void_v<T>) {
        return *state.value;
    }
}

// Resumes a suspended coroutine at most once, whichever of its wake-ups comes first. Every wake-up holds it, and it
// owns the suspended frame: when the last wake-up goes without having run (a timer or a posted call discarded as the
// application ends), nothing can resume the frame any more and it is freed, on the thread that suspended it (a frame
// is never freed on a worker; it stays).
class Resumption {
public:
    explicit Resumption(std::coroutine_handle<> handle);
    ~Resumption();
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;
    void operator()();

private:
    std::coroutine_handle<> m_handle;
    std::thread::id m_thread;
    bool m_resumed = false;
};

template <typename P>
concept TaskPromise = requires(P& promise) {
    { promise.baseState() } -> std::convertible_to<std::shared_ptr<StateBase>>;
};

// What a signal carries: its one argument, or a tuple of all of them.
template <typename... Arguments> struct SignalValue { using Type = std::tuple<std::decay_t<Arguments>...>; };
template <typename Argument> struct SignalValue<Argument> { using Type = std::decay_t<Argument>; };

} // namespace TaskDetail

template <typename T = void> class Task {
public:
    struct promise_type : TaskDetail::Promise<T> {
        Task get_return_object() { return Task(this->state); }
    };

    Task() = default;

    bool isValid() const { return m_state != nullptr; }
    bool isDone() const { return m_state && m_state->done; }
    bool isCancelled() const { return m_state && m_state->cancelled; }
    void cancel() const {
        if (m_state) {
            m_state->cancel();
        }
    }

    // The result of a finished task; rethrows its error.
    T result() const { return TaskDetail::resultOf(*m_state); }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<TaskDetail::State<T>> state;
            bool await_ready() const noexcept { return state->done; }
            void await_suspend(std::coroutine_handle<> handle) const {
                auto resumption = std::make_shared<TaskDetail::Resumption>(handle);
                state->addWaiter([resumption] { (*resumption)(); });
            }
            T await_resume() const { return TaskDetail::resultOf(*state); }
        };
        return Awaiter{m_state};
    }

private:
    explicit Task(std::shared_ptr<TaskDetail::State<T>> state) : m_state(std::move(state)) {}
    std::shared_ptr<TaskDetail::State<T>> m_state;
};

// Suspends the current task for `seconds` on a precise single-shot timer (zero or less: until the
// event loop comes round). Throws CancellationError when the task is, or becomes, cancelled.
class SleepAwaiter {
public:
    explicit SleepAwaiter(double seconds) : m_seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    template <TaskDetail::TaskPromise P> void await_suspend(std::coroutine_handle<P> handle) {
        m_state = handle.promise().baseState();
        suspend(handle);
    }
    void await_resume();

private:
    void suspend(std::coroutine_handle<> handle);
    double m_seconds;
    std::shared_ptr<TaskDetail::StateBase> m_state;
};

inline SleepAwaiter sleepFor(double seconds) {
    return SleepAwaiter(seconds);
}

// Lets the event loop run once before the task continues; throws CancellationError when cancelled.
inline SleepAwaiter yieldToEventLoop() {
    return SleepAwaiter(0);
}

// Whether the current task has been cancelled; never suspends.
// Bind the result to a variable before testing it: GCC 12 miscompiles `if (co_await isTaskCancelled())`.
class CancellationCheck {
public:
    bool await_ready() const noexcept { return false; }
    template <TaskDetail::TaskPromise P> bool await_suspend(std::coroutine_handle<P> handle) {
        m_cancelled = handle.promise().baseState()->cancelled;
        return false;
    }
    bool await_resume() const noexcept { return m_cancelled; }

private:
    bool m_cancelled = false;
};

inline CancellationCheck isTaskCancelled() {
    return {};
}

// Runs `work` on a worker thread and resumes the task on the main thread with its result.
// The task never continues on the worker; a cancelled task drops the result and throws CancellationError.
template <typename Work> class BackgroundAwaiter {
public:
    using Result = std::invoke_result_t<Work>;

    explicit BackgroundAwaiter(Work work) : m_work(std::move(work)) {}
    bool await_ready() const noexcept { return false; }
    template <TaskDetail::TaskPromise P> void await_suspend(std::coroutine_handle<P> handle) {
        m_state = handle.promise().baseState();
        auto outcome = m_outcome;
        auto resumption = std::make_shared<TaskDetail::Resumption>(handle);
        backgroundWorkers().start([work = std::move(m_work), outcome, resumption]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) {
                    work();
                    outcome->value.emplace();
                } else {
                    outcome->value.emplace(work());
                }
            } catch (...) {
                outcome->exception = std::current_exception();
            }
            postToMainThread([resumption] { (*resumption)(); });
        });
    }
    Result await_resume() {
        if (m_state->cancelled) {
            throw CancellationError();
        }
        if (m_outcome->exception) {
            std::rethrow_exception(m_outcome->exception);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*m_outcome->value);
        }
    }

private:
    struct Outcome {
        std::optional<std::conditional_t<std::is_void_v<Result>, std::monostate, Result>> value;
        std::exception_ptr exception;
    };
    Work m_work;
    std::shared_ptr<Outcome> m_outcome = std::make_shared<Outcome>();
    std::shared_ptr<TaskDetail::StateBase> m_state;
};

// Name the awaiter before awaiting it when the work is a capturing lambda: GCC 12 mishandles that temporary
// inside a co_await expression (`auto render = runInBackground(...); co_await render;`).
template <typename Work> BackgroundAwaiter<Work> runInBackground(Work work) {
    return BackgroundAwaiter<Work>(std::move(work));
}

// Suspends the current task until `sender` emits `signal`, and gives what the signal carries (its argument, or a tuple
// of several), or nothing when the sender is destroyed first. The task resumes from the event loop after the emission,
// never inside it, and hears only the first emission. Throws CancellationError when the task is, or becomes,
// cancelled. Name it before awaiting it: `auto finished = nextSignal(dialog, &QDialog::finished);`.
template <typename Sender, typename... Arguments> class SignalAwaiter {
public:
    using Value = typename TaskDetail::SignalValue<Arguments...>::Type;

    SignalAwaiter(Sender* sender, void (Sender::*signal)(Arguments...)) : m_sender(sender), m_signal(signal) {}
    // Its connections hold its address.
    SignalAwaiter(const SignalAwaiter&) = delete;
    SignalAwaiter& operator=(const SignalAwaiter&) = delete;
    ~SignalAwaiter() {
        stopListening();
        if (m_state) {
            m_state->cancelHandler = nullptr;
        }
    }

    bool await_ready() const noexcept { return false; }
    template <TaskDetail::TaskPromise P> void await_suspend(std::coroutine_handle<P> handle) {
        m_state = handle.promise().baseState();
        auto resumption = std::make_shared<TaskDetail::Resumption>(handle);
        if (m_state->cancelled || m_sender.isNull()) {
            postToMainThread([resumption] { (*resumption)(); });
            return;
        }
        // Whichever comes first ends the wait and drops the other connection.
        auto wake = [this, resumption] {
            stopListening();
            postToMainThread([resumption] { (*resumption)(); });
        };
        m_emitted = QObject::connect(m_sender, m_signal, m_sender, [this, wake](Arguments... arguments) {
            m_value.emplace(arguments...);
            wake();
        });
        m_destroyed = QObject::connect(m_sender, &QObject::destroyed, wake);
        // Held weakly: the task's own state must not keep its frame.
        m_state->cancelHandler = [this, weakWake = std::weak_ptr<TaskDetail::Resumption>(resumption)] {
            // Taken before the connections go: they hold the wake-up, and dropping it last would free the frame
            // instead of resuming it into its CancellationError.
            auto pending = weakWake.lock();
            stopListening();
            if (pending) {
                postToMainThread([pending] { (*pending)(); });
            }
        };
    }
    std::optional<Value> await_resume() {
        stopListening();
        m_state->cancelHandler = nullptr;
        if (m_state->cancelled) {
            throw CancellationError();
        }
        return std::move(m_value);
    }

private:
    void stopListening() {
        QObject::disconnect(m_emitted);
        QObject::disconnect(m_destroyed);
    }

    QPointer<Sender> m_sender;
    void (Sender::*m_signal)(Arguments...);
    std::optional<Value> m_value;
    QMetaObject::Connection m_emitted;
    QMetaObject::Connection m_destroyed;
    std::shared_ptr<TaskDetail::StateBase> m_state;
};

template <typename Object, typename Sender, typename... Arguments>
requires std::derived_from<Object, Sender> SignalAwaiter<Sender, Arguments...>
nextSignal(Object* sender, void (Sender::*signal)(Arguments...)) {
    return SignalAwaiter<Sender, Arguments...>(sender, signal);
}
