#include "Platform/Task.h"
#include "Support/EventLoop.h"

#include <QThread>
#include <chrono>
#include <gtest/gtest.h>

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
        co_return worker != QThread::currentThread() && QThread::currentThread() == qApp->thread();
    }();
    EXPECT_TRUE(awaitTask(task));

    auto cancelled = []() -> Task<int> { co_return co_await runInBackground([] { return 1; }); }();
    cancelled.cancel();
    EXPECT_THROW(awaitTask(cancelled), CancellationError);
}

} // namespace
