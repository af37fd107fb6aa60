/*
 * Maps each case to a string literal, so `what()` allocates nothing and its pointer stays valid
 * after the error is gone.
 */
#include "Core/ActivityRecordingError.h"

const char* ActivityRecordingError::what() const noexcept {
    switch (m_case) {
    case Case::activityPresetNotFound:
        return "ActivityRecordingError.activityPresetNotFound";
    case Case::dateInspectorNotOpen:
        return "ActivityRecordingError.dateInspectorNotOpen";
    case Case::dateNotRecordable:
        return "ActivityRecordingError.dateNotRecordable";
    }
    return "ActivityRecordingError";
}
