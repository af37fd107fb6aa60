#pragma once

#include <exception>

namespace ApplicationRuntimeFailure {

// Whether `error` is a failure the runtime's actions document and report through its feedback properties: a refused
// navigation, recording, edit or clearing, a milestone or telemetry refusal, a store error, a failed image, a
// cancelled task. Anything else is a fault.
bool isDocumented(const std::exception_ptr& error);

} // namespace ApplicationRuntimeFailure
