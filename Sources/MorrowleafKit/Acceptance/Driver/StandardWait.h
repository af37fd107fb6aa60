#pragma once

#include "Platform/Task.h"

#include <chrono>
#include <functional>

// What every step of the driver waits and pauses with.
namespace InteractionSteps {

// The standard wait: the condition tested every 50 ms, the first time after the first pause, for 8 s of wall-clock
// time; interactionTimedOut when it still does not hold then.
Task<void> waitForCondition(std::function<bool()> condition);
// A fixed pause on the monotonic clock while the interface goes on.
Task<void> pauseFor(std::chrono::milliseconds duration);

} // namespace InteractionSteps
