/*
 * Runs actions and hands their failures to an optional handler. A plain function goes through
 * perform, which tells the caller at once whether it succeeded; a coroutine goes through start,
 * which returns without a result and reports later through watch. The two differ in what they
 * catch: perform takes only the listed error types, while watch takes every exception.
 */
#include "Views/Shell/RuntimeAction.h"

#include "Core/ActivityPreset.h"
#include "Core/ActivityRecordingError.h"
#include "Core/LocalPersistence.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/ModelStoreError.h"
#include "Runtime/CalendarNavigationError.h"
#include "Runtime/HistoryClearingError.h"
#include "Sharing/ShareMonthImage.h"

namespace {

// The coroutine owns copies of its arguments; it ends when the action does.
Task<void> watch(Task<void> action, RuntimeAction::FailureHandler onFailure) {
    std::exception_ptr failure;
    try {
        co_await action;
    } catch (...) {
        failure = std::current_exception();
    }
    // Without a handler the failure, a cancellation included, ends here unseen.
    if (failure && onFailure) {
        onFailure(failure);
    }
}

} // namespace

// An exception of a type not listed passes on to the caller, and onFailure is not called for it.
// For a listed one the result is false even without a handler.
bool RuntimeAction::perform(const std::function<void()>& action, const FailureHandler& onFailure) {
    std::exception_ptr failure;
    try {
        action();
        return true;
    } catch (const CalendarNavigationError&) {
        failure = std::current_exception();
    } catch (const ActivityRecordingError&) {
        failure = std::current_exception();
    } catch (const ActivityPresetManagementError&) {
        failure = std::current_exception();
    } catch (const HistoryClearingError&) {
        failure = std::current_exception();
    } catch (const MilestoneBannerHandlingError&) {
        failure = std::current_exception();
    } catch (const MilestonePersistenceError&) {
        failure = std::current_exception();
    } catch (const ProductTelemetryPersistenceError&) {
        failure = std::current_exception();
    } catch (const ShareMonthImageError&) {
        failure = std::current_exception();
    } catch (const ModelStoreError&) {
        failure = std::current_exception();
    } catch (const CancellationError&) {
        failure = std::current_exception();
    }
    if (onFailure) {
        onFailure(failure);
    }
    return false;
}

void RuntimeAction::start(Task<void> action, FailureHandler onFailure) {
    watch(std::move(action), std::move(onFailure));
}
