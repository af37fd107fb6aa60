#include "Platform/Task.h"
#include "Support/EventLoop.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSemaphore>
#include <QThread>
#include <QVariantAnimation>
#include <atomic>
#include <chrono>
#include <coroutine>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace {

Task<int> sleepThenAnswer(double seconds, int answer) {
    co_await sleepFor(seconds);
    co_return answer;
}

Task<int> immediately(int answer) {
    co_return answer;
}

Task<int> failing() {
    co_await yieldToEventLoop();
    throw std::runtime_error("broken");
}

TEST(TaskTests, RunsEagerlyAndFinishesWithoutSuspending) {
    const auto task = immediately(7);
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), 7);
}

TEST(TaskTests, SleepsOnTheEventLoop) {
    const auto started = std::chrono::steady_clock::now();
    const auto task = sleepThenAnswer(0.05, 3);
    EXPECT_FALSE(task.isDone());
    EXPECT_EQ(awaitTask(task), 3);
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
}

TEST(TaskTests, CancellingWakesASleepWithAnError) {
    const auto task = sleepThenAnswer(60, 3);
    task.cancel();
    EXPECT_THROW(awaitTask(task, std::chrono::seconds(2)), CancellationError);
    EXPECT_TRUE(task.isCancelled());
}

TEST(TaskTests, SeveralWaitersShareOneResultAndErrorsReachThem) {
    const auto shared = sleepThenAnswer(0.01, 5);
    auto waiter = [](Task<int> task) -> Task<int> { co_return co_await task + 1; };
    const auto first = waiter(shared);
    const auto second = waiter(shared);
    EXPECT_EQ(awaitTask(first), 6);
    EXPECT_EQ(awaitTask(second), 6);

    auto rethrowing = [](Task<int> task) -> Task<void> { co_await task; };
    EXPECT_THROW(awaitTask(rethrowing(failing())), std::runtime_error);
}

TEST(TaskTests, BackgroundWorkResumesOnTheMainThread) {
    auto task = []() -> Task<bool> {
        QThread* const worker = co_await runInBackground([] { return QThread::currentThread(); });
        co_return worker != QThread::currentThread() &&
            QThread::currentThread() == QCoreApplication::instance()->thread();
    }();
    EXPECT_TRUE(awaitTask(task));

    auto cancelled = []() -> Task<int> { co_return co_await runInBackground([] { return 1; }); }();
    cancelled.cancel();
    EXPECT_THROW(awaitTask(cancelled), CancellationError);
}

Task<std::optional<int>> nextLoop(QVariantAnimation* animation) {
    auto changed = nextSignal(animation, &QAbstractAnimation::currentLoopChanged);
    co_return co_await changed;
}

// Notes in `heard` the cancellation its wait resumes into.
Task<std::optional<int>> nextLoopHearingCancellation(QVariantAnimation* animation, bool& heard) {
    auto changed = nextSignal(animation, &QAbstractAnimation::currentLoopChanged);
    try {
        co_return co_await changed;
    } catch (const CancellationError&) {
        heard = true;
        throw;
    }
}

using AnimationState = QAbstractAnimation::State;

Task<std::optional<std::tuple<AnimationState, AnimationState>>> nextStateChange(QVariantAnimation* animation) {
    auto changed = nextSignal(animation, &QAbstractAnimation::stateChanged);
    co_return co_await changed;
}

// Three loops of a second, stepped by hand: each loop's start emits currentLoopChanged.
void makeLoops(QVariantAnimation& animation) {
    animation.setDuration(1000);
    animation.setLoopCount(3);
}

TEST(TaskTests, AnAwaitedSignalResumesTheTaskAfterItsFirstEmissionWithWhatItCarries) {
    QVariantAnimation animation;
    makeLoops(animation);
    const auto loop = nextLoop(&animation);
    const auto state = nextStateChange(&animation);
    animation.start();
    EXPECT_FALSE(state.isDone()) << "resumed inside the emission";
    animation.setCurrentTime(1500);
    animation.setCurrentTime(2500);
    EXPECT_EQ(awaitTask(loop), 1);
    EXPECT_EQ(awaitTask(state), std::make_tuple(QAbstractAnimation::Running, QAbstractAnimation::Stopped));
}

TEST(TaskTests, AnAwaitedSignalEndsAbsentWhenItsSenderGoesAndStopsListeningWhenCancelled) {
    auto gone = std::make_unique<QVariantAnimation>();
    const auto orphaned = nextLoop(gone.get());
    gone.reset();
    EXPECT_FALSE(awaitTask(orphaned).has_value());

    QVariantAnimation animation;
    makeLoops(animation);
    bool heard = false;
    const auto cancelled = nextLoopHearingCancellation(&animation, heard);
    cancelled.cancel();
    animation.setCurrentTime(1500);
    EXPECT_THROW(awaitTask(cancelled), CancellationError);
    // Its own code hears it, to undo what it began (close what it showed), as at every suspension point.
    EXPECT_TRUE(heard) << "the task was freed where it stood";
    // The frame is gone: an emission that still reached it would touch freed memory.
    animation.setCurrentTime(2500);
}

// A suspension whose only wake-up the test holds, as a timer or a posted call holds a task's.
class HeldWakeUp {
public:
    explicit HeldWakeUp(std::function<void()>& wakeUp) : m_wakeUp(wakeUp) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        m_wakeUp = [resumption = std::make_shared<TaskDetail::Resumption>(handle)] { (*resumption)(); };
    }
    void await_resume() const noexcept {}

private:
    std::function<void()>& m_wakeUp;
};

// `alive` lives in the frame for as long as the frame does.
Task<void> waitForWakeUp(std::function<void()>* wakeUp, std::shared_ptr<int> alive) {
    HeldWakeUp held(*wakeUp);
    co_await held;
    ++*alive;
}

Task<void> awaiting(Task<void> task, std::shared_ptr<int> alive) {
    co_await task;
    ++*alive;
}

// When the application ends, the timers and posted calls that would wake a suspended task go without running: the
// frame they would have resumed is freed where it stands, and so is each frame that awaits it.
TEST(TaskTests, ATaskThatNothingCanWakeAnyMoreIsFreedWithItsWaiters) {
    std::function<void()> wakeUp;
    const auto alive = std::make_shared<int>(0);
    const Task<void> held = waitForWakeUp(&wakeUp, alive);
    const Task<void> waiter = awaiting(held, alive);
    ASSERT_TRUE(wakeUp);
    EXPECT_EQ(alive.use_count(), 3);

    wakeUp = nullptr;
    EXPECT_EQ(alive.use_count(), 2) << "the frame outlived its last wake-up";
    ASSERT_TRUE(held.isDone());
    EXPECT_THROW(held.result(), CancellationError);
    // The event loop still runs here, so the waiter hears it; without one, its wake-up would go as well.
    EXPECT_THROW(awaitTask(waiter), CancellationError);
    EXPECT_EQ(alive.use_count(), 1);
    EXPECT_EQ(*alive, 0) << "a frame ran on past its suspension";
}

// A wake-up that runs resumes the task once, and the frame ends as usual.
TEST(TaskTests, AWakeUpThatRunsResumesTheTaskOnce) {
    std::function<void()> wakeUp;
    const auto alive = std::make_shared<int>(0);
    const Task<void> held = waitForWakeUp(&wakeUp, alive);
    const std::function<void()> copy = wakeUp;
    wakeUp();
    copy();
    EXPECT_TRUE(held.isDone());
    EXPECT_EQ(*alive, 1);
    wakeUp = nullptr;
    EXPECT_EQ(alive.use_count(), 1);
}

// Holds a background worker until `release` lets it go, or for a minute at most.
Task<void> occupyWorker(QSemaphore* release, std::atomic<int>* started, std::atomic<int>* heldTooLong) {
    auto held = runInBackground([release, started, heldTooLong] {
        ++*started;
        if (!release->tryAcquire(1, 60'000)) {
            ++*heldTooLong;
        }
    });
    co_await held;
}

// Qt's raster engine splits a large translucent fill over its global thread pool and waits for the parts: work of
// ours on that pool would hold up the window's paint for as long as it runs.
TEST(TaskTests, ATranslucentFillOnTheMainThreadEndsWhileEveryBackgroundWorkerIsBusy) {
    QSemaphore release;
    std::atomic<int> started = 0;
    std::atomic<int> heldTooLong = 0;
    const int workers = backgroundWorkers().maxThreadCount();
    std::vector<Task<void>> occupied;
    for (int index = 0; index < workers; ++index) {
        occupied.push_back(occupyWorker(&release, &started, &heldTooLong));
    }
    ASSERT_TRUE(runEventLoopUntil([&] { return started == workers; }));

    QImage page(1200, 800, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        card.addRoundedRect(QRectF(10.5, 10.5, 1100, 700), 24, 24);
        painter.fillPath(card, QColor(0, 0, 255, 128));
    }
    release.release(workers);
    for (const auto& task : occupied) {
        awaitTask(task);
    }
    EXPECT_EQ(heldTooLong, 0) << "the fill waited for the background work to end";
    EXPECT_EQ(page.pixelColor(600, 400), QColor(127, 127, 255));
}

} // namespace
