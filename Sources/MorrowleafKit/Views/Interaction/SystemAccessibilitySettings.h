#pragma once

#include <optional>

// The system's reduce-motion and reduce-transparency settings. Qt 6.4 exposes neither, so both read as off; a
// configuration's reduce-motion override still decides where the views let it.
struct SystemAccessibilitySettings {
    static bool reduceMotion() { return false; }
    static bool reduceTransparency() { return false; }
    // The override when present, else the system setting.
    static bool isMotionReduced(std::optional<bool> reduceMotionOverride) {
        return reduceMotionOverride.value_or(reduceMotion());
    }
};
