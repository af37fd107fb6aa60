/*
 * Carries the reason for a refusal as a small exception value. Throwing code uses the named
 * factories, and catching code tells the reasons apart by `errorCase()` or by equality.
 */
#pragma once

#include <cstddef>
#include <exception>
#include <functional>

// Why a day could not be recorded. No case carries user text: views ignore these errors.
class ActivityRecordingError : public std::exception {
public:
    // A new case also needs its text in `what()`.
    enum class Case { activityPresetNotFound, dateInspectorNotOpen, dateNotRecordable };

    explicit ActivityRecordingError(Case errorCase) : m_case(errorCase) {}

    static ActivityRecordingError activityPresetNotFound() {
        return ActivityRecordingError(Case::activityPresetNotFound);
    }
    static ActivityRecordingError dateInspectorNotOpen() { return ActivityRecordingError(Case::dateInspectorNotOpen); }
    static ActivityRecordingError dateNotRecordable() { return ActivityRecordingError(Case::dateNotRecordable); }

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override;

    bool operator==(const ActivityRecordingError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};

// Hashes the case alone, just as equality compares it alone, so equal errors have equal hashes, as
// unordered containers require.
template <> struct std::hash<ActivityRecordingError> {
    std::size_t operator()(const ActivityRecordingError& error) const noexcept {
        return std::hash<int>{}(static_cast<int>(error.errorCase()));
    }
};
