#pragma once

#include "Acceptance/Toolkit/AcceptanceTiming.h"

#include <chrono>
#include <functional>

// A wall clock that moves only when a wait sleeps, by exactly the pause asked for: waits run to their deadlines at
// once, and the test reads how long they would have slept. A hook runs at every sleep, so a test can change the
// interface at a given moment.
class FakeTiming {
public:
    std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point(std::chrono::hours(480000));
    int sleeps = 0;
    std::chrono::milliseconds slept{0};
    std::function<void()> onSleep;

    AcceptanceTiming timing() {
        return AcceptanceTiming{[this] { return now; },
                                [this](std::chrono::milliseconds pause) { return sleep(this, pause); }};
    }

private:
    static Task<void> sleep(FakeTiming* clock, std::chrono::milliseconds pause) {
        clock->now += pause;
        clock->slept += pause;
        ++clock->sleeps;
        if (clock->onSleep) {
            clock->onSleep();
        }
        co_return;
    }
};
