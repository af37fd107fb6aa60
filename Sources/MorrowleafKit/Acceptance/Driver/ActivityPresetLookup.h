#pragma once

#include "Core/ActivityPreset.h"

#include <optional>
#include <string>

class ApplicationRuntime;

namespace InteractionSteps {

// The first current activity, in list order, whose name equals the text: case-sensitive, nothing trimmed,
// canonically equivalent forms equal. Absent when none has it; each caller has its own error for that.
std::optional<VisibleActivityPreset> activityPresetNamed(const ApplicationRuntime& runtime, const std::string& name);

} // namespace InteractionSteps
