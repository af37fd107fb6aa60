/*
 * Runs a view's calls with their exceptions caught: perform() sorts them by kind as they happen,
 * while start() hands the task to a coroutine that catches them all.
 */
#include "Views/Common/RuntimeAction.h"

#include "Runtime/ApplicationRuntimeFailure.h"

namespace {

// The coroutine owns copies of its arguments; it ends when the action does.
Task<void> watch(Task<void> action, RuntimeAction::FailureHandler onFailure) {
    std::exception_ptr failure;
    try {
        co_await action;
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a handler the failure ends here, unreported.
    if (failure && onFailure) {
        onFailure(failure);
    }
}

} // namespace

bool RuntimeAction::perform(const std::function<void()>& action, const FailureHandler& onFailure) {
    try {
        action();
        return true;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        if (!ApplicationRuntimeFailure::isDocumented(failure)) {
            // Passes the original exception to the caller; the handler is not told of it.
            throw;
        }
        if (onFailure) {
            onFailure(failure);
        }
    }
    return false;
}

void RuntimeAction::start(Task<void> action, FailureHandler onFailure) {
    watch(std::move(action), std::move(onFailure));
}
