#pragma once

#include "Platform/Task.h"

#include <chrono>
#include <functional>

// The clocks of the acceptance waits and pauses: deadlines on the wall clock (never the runtime's clock, which an
// acceptance configuration may fix), pauses on the monotonic clock. Tests hand in their own pair to drive deadlines
// without waiting.
struct AcceptanceTiming {
    std::function<std::chrono::system_clock::time_point()> now;
    // Suspends the awaiting task for the duration.
    std::function<Task<void>(std::chrono::milliseconds)> sleep;

    static const AcceptanceTiming& real();

    // The deadline `timeout` seconds from now.
    std::chrono::system_clock::time_point deadline(double timeout) const;
};
