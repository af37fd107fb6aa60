#pragma once

#include "Platform/Task.h"

#include <exception>
#include <functional>

// How a view calls the runtime. A failure the runtime documents (a refused navigation, recording or edit, a store
// error, a failed image) is the runtime's to report through its feedback properties, so the view drops it here; a
// view that reacts to one (the milestone banner) is handed the error first. Anything else is a fault and passes.
namespace RuntimeAction {

using FailureHandler = std::function<void(const std::exception_ptr& error)>;

// True when the action completed.
bool perform(const std::function<void()>& action, const FailureHandler& onFailure = nullptr);

// Starts an asynchronous action and lets it run; a view never waits for one. Its failures, faults included, reach
// `onFailure` (when given) and go no further.
void start(Task<void> action, FailureHandler onFailure = nullptr);

} // namespace RuntimeAction
