#include "Acceptance/Driver/ActivityPresetLookup.h"

#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"

namespace InteractionSteps {

std::optional<VisibleActivityPreset> activityPresetNamed(const ApplicationRuntime& runtime, const std::string& name) {
    for (const VisibleActivityPreset& preset : runtime.activityPresets()) {
        if (Text::canonicallyEqual(preset.name, name)) {
            return preset;
        }
    }
    return std::nullopt;
}

} // namespace InteractionSteps
