#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Acceptance/Toolkit/AcceptanceTiming.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ApplicationRuntime;

// How a layer is judged to have moved into place or to have appeared there: the horizontal position of one of its
// elements is sampled for a short while after the press that opens it, and the verdict compares the rightmost
// position seen with the last one.
namespace TransitionVerification {

inline constexpr std::chrono::milliseconds samplingWindow{450};
inline constexpr std::chrono::milliseconds samplingPause{10};
// Moved: the rightmost sample lies more than this right of the last one.
inline constexpr double movementThreshold = 2;
// Still: it lies less than this right of it.
inline constexpr double stillnessThreshold = 1;
inline constexpr std::size_t leastSamples = 2;

enum class Verdict { passed, notObserved, unexpected };

// No sample is never a movement seen nor a stillness seen; a travel from 1 up to 2 points is neither either.
Verdict verdict(const std::vector<double>& samples, bool expectsMovement);

// "Transition of ID: N samples, travel T points" and a line feed, which a run writes to standard error after sampling.
std::string samplingNote(const std::string& identifier, const std::vector<double>& samples);

// Samples `sample` at once and after every pause until the window has passed on the wall clock; a sample that has
// nothing to give is left out.
Task<std::vector<double>> sampleAfterPress(std::function<std::optional<double>()> sample,
                                           AcceptanceTiming timing = AcceptanceTiming::real());

// The two steps with their window, pauses and final wait on the timing given; the run gives the real one.
Task<void> verify(ApplicationAcceptanceInteraction::VerifyDateInspectorTransition step, ApplicationRuntime& runtime,
                  AcceptanceTiming timing);
Task<void> verify(ApplicationAcceptanceInteraction::VerifyStatisticsTransition step, ApplicationRuntime& runtime,
                  AcceptanceTiming timing);

} // namespace TransitionVerification
