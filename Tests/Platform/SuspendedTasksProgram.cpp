// Ends the application while tasks still wait: a sleep of a day, a task awaiting it, a task awaiting a task that awaits
// a sleep, a sleep cancelled just before the end (its wake-up posted, never run) and a background result posted after
// the event loop ended. Each frame counts itself; by the time the application object is gone, none may be left.

#include "Platform/Task.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTimer>
#include <cstdio>

namespace {

int liveFrames = 0;

// Lives in a frame for as long as the frame does.
struct FrameCount {
    FrameCount() { ++liveFrames; }
    ~FrameCount() { --liveFrames; }
    FrameCount(const FrameCount&) = delete;
    FrameCount& operator=(const FrameCount&) = delete;
};

Task<void> sleepADay() {
    FrameCount count;
    co_await sleepFor(86400);
}

Task<void> awaiting(Task<void> task) {
    FrameCount count;
    co_await task;
}

Task<int> backgroundAnswer(QSemaphore* release) {
    FrameCount count;
    auto answer = runInBackground([release] {
        release->acquire();
        return 42;
    });
    co_return co_await answer;
}

} // namespace

int main(int argc, char** argv) {
    {
        QCoreApplication application(argc, argv);
        const Task<void> day = sleepADay();
        const Task<void> follower = awaiting(day);
        const Task<void> inner = sleepADay();
        const Task<void> middle = awaiting(inner);
        const Task<void> outer = awaiting(middle);
        const Task<void> cancelled = sleepADay();
        QSemaphore release;
        const Task<int> answer = backgroundAnswer(&release);
        QTimer::singleShot(0, &application, [&] {
            cancelled.cancel();
            QCoreApplication::quit();
        });
        QCoreApplication::exec();
        // The result comes after the event loop ended; the application ends the workers before it goes.
        release.release();
    }
    if (liveFrames != 0) {
        std::fprintf(stderr, "%d task frames outlived the application\n", liveFrames);
        return 1;
    }
    return 0;
}
