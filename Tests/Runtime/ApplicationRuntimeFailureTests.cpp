/*
 * Checks how ApplicationRuntimeFailure sorts exceptions, passed as exception pointers, into
 * documented refusals and faults.
 */
#include "Core/ActivityRecordingError.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Task.h"
#include "Runtime/ApplicationRuntimeFailure.h"
#include "Runtime/CalendarNavigationError.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// One example stands for each documented type, cancellation included.
TEST(ApplicationRuntimeFailureTests, TheRuntimesOwnRefusalsAreDocumentedAndOtherErrorsAreFaults) {
    EXPECT_TRUE(ApplicationRuntimeFailure::isDocumented(
        std::make_exception_ptr(CalendarNavigationError::invalidMonth(YearMonth{std::nullopt, 2026, 1, false}))));
    EXPECT_TRUE(ApplicationRuntimeFailure::isDocumented(
        std::make_exception_ptr(ActivityRecordingError::dateInspectorNotOpen())));
    EXPECT_TRUE(ApplicationRuntimeFailure::isDocumented(
        std::make_exception_ptr(ModelStoreError(ModelStoreError::Case::changedElsewhere, "changed"))));
    EXPECT_TRUE(ApplicationRuntimeFailure::isDocumented(std::make_exception_ptr(CancellationError())));

    EXPECT_FALSE(ApplicationRuntimeFailure::isDocumented(std::make_exception_ptr(std::logic_error("fault"))));
    // A thrown int has no std::exception base, so a classifier that caught just that base would
    // let it escape.
    EXPECT_FALSE(ApplicationRuntimeFailure::isDocumented(std::make_exception_ptr(42)));
    // An empty pointer holds no exception and must not be rethrown, as that is undefined; it
    // counts as not documented.
    EXPECT_FALSE(ApplicationRuntimeFailure::isDocumented(nullptr));
}

} // namespace
