/*
 * Tells whether a layer slid into place or simply appeared, judging by the x positions of a
 * landmark inside it. A verify overload makes sure the layer is closed, presses its control and
 * passes the landmark to sampleAndDecide, which samples, writes a note, waits for the layer to be
 * open and throws if the verdict is not a pass. Nothing may be awaited between press and sampling,
 * or the start of the movement would be missed. One timing serves both the sampling and the wait.
 */
#include "Acceptance/Driver/TransitionVerification.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/InteractionSteps.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWaits.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

#include <algorithm>
#include <cstdio>

namespace {

using namespace AcceptanceProcessReporter;
using TransitionVerification::Verdict;

// What differs between the two layers whose coming is checked.
struct Landmark {
    std::string identifier;
    // Given to renderedPosition as the error to raise; landmarkX catches it and reports no
    // position, so it does not decide the step.
    AcceptanceAccessibilityError unavailable;
    AcceptanceAccessibilityError notObserved;
    AcceptanceAccessibilityError unexpected;
};

// The landmark's x, or nothing when it is not in the tree yet or has no position.
std::optional<double> landmarkX(const Landmark& landmark) {
    // Early in the window the layer may not have been built yet, so a failed lookup costs one
    // sample and does not end the verification. Exceptions of other types still pass through.
    try {
        const std::optional<AccessibilityElement> element = elementWithIdentifier(landmark.identifier);
        if (!element) {
            return std::nullopt;
        }
        return renderedPosition(*element, landmark.unavailable).x();
    } catch (const AcceptanceAccessibilityError&) {
        return std::nullopt;
    } catch (const ApplicationAcceptanceError&) {
        return std::nullopt;
    }
}

// Right after the press: samples the landmark, waits for the layer to be open, then judges.
Task<void> sampleAndDecide(Landmark landmark, bool expectsMovement, std::function<bool()> isOpen,
                           AcceptanceTiming timing) {
    // The lambda refers to the landmark in this coroutine's own frame, which lives until the
    // sampling has been awaited.
    Task<std::vector<double>> sampling =
        TransitionVerification::sampleAfterPress([&landmark] { return landmarkX(landmark); }, timing);
    const std::vector<double> samples = co_await sampling;
    // For whoever reads the run's standard error: a machine too busy to sample is told apart from a wrong verdict.
    const std::string note = TransitionVerification::samplingNote(landmark.identifier, samples);
    std::fputs(note.c_str(), stderr);
    std::fflush(stderr);
    // Comes after the sampling, which would otherwise begin when the movement was partly or wholly
    // over. It comes before the verdict so that a layer that does not open is reported as a
    // timeout and not as a wrong transition.
    Task<void> opening = waitUntil(interactionTimeout, std::nullopt, std::move(isOpen), timing);
    co_await opening;
    switch (TransitionVerification::verdict(samples, expectsMovement)) {
    case Verdict::passed:
        break;
    case Verdict::notObserved:
        throw landmark.notObserved;
    case Verdict::unexpected:
        throw landmark.unexpected;
    }
}

} // namespace

namespace TransitionVerification {

Verdict verdict(const std::vector<double>& samples, bool expectsMovement) {
    // No samples means notObserved even where stillness was expected, and the return keeps the
    // lines below from reading an empty vector.
    if (samples.empty()) {
        return Verdict::notObserved;
    }
    // The last sample stands for the resting place, and travel is how far to the right of it the
    // landmark was seen: 420, 300, 180, 100 gives 320. It cannot be negative, and a movement
    // towards larger x, such as 20, 60, 100, gives 0.
    const double travel = *std::max_element(samples.begin(), samples.end()) - samples.back();
    const bool enough = samples.size() >= leastSamples;
    if (expectsMovement) {
        return enough && travel > movementThreshold ? Verdict::passed : Verdict::notObserved;
    }
    // Too few samples fail either way, but under different names: notObserved when movement was
    // expected, unexpected when stillness was.
    return enough && travel < stillnessThreshold ? Verdict::passed : Verdict::unexpected;
}

std::string samplingNote(const std::string& identifier, const std::vector<double>& samples) {
    // The same measure as in verdict, so the note shows the number that was judged; without
    // samples it is 0.
    const double travel = samples.empty() ? 0 : *std::max_element(samples.begin(), samples.end()) - samples.back();
    char travelText[32];
    std::snprintf(travelText, sizeof travelText, "%.1f", travel);
    return "Transition of " + identifier + ": " + std::to_string(samples.size()) + " samples, travel " + travelText +
           " points\n";
}

Task<std::vector<double>> sampleAfterPress(std::function<std::optional<double>()> sample, AcceptanceTiming timing) {
    std::vector<double> samples;
    const auto deadline = timing.now() + samplingWindow;
    while (true) {
        // A missing position leaves no gap in the list, so its size counts the sightings and not
        // the attempts.
        if (const std::optional<double> x = sample()) {
            samples.push_back(*x);
        }
        Task<void> pausing = timing.sleep(samplingPause);
        co_await pausing;
        // Tested after the pause, so at least one attempt is made however short the window, and
        // the last pause may run past the deadline.
        if (timing.now() >= deadline) {
            break;
        }
    }
    co_return samples;
}

Task<void> verify(ApplicationAcceptanceInteraction::VerifyDateInspectorTransition step, ApplicationRuntime& runtime,
                  AcceptanceTiming timing) {
    const CalendarDate date = step.date;
    // With a date already open the press could not show a layer coming in, so the step fails
    // before pressing.
    if (runtime.selectedCalendarDate()) {
        throw AcceptanceAccessibilityError::dateInspectorTransitionNotObserved();
    }
    const VisibleCalendarMonth month = runtime.calendarMonth();
    const auto day = std::find_if(month.days.begin(), month.days.end(),
                                  [&date](const VisibleCalendarDay& candidate) { return candidate.date == date; });
    // The date must be among the month's days, belong to the selected month and be able to open
    // the inspector; otherwise the press would have no valid target.
    if (day == month.days.end() || !day->isInSelectedMonth || !day->canOpenDateInspector) {
        throw AcceptanceAccessibilityError::dateInspectorTransitionNotObserved();
    }
    // The day is found by its label alone, and today's label carries an extra suffix, so the text
    // must be put together in full.
    std::string label = std::string(AccessibilityLabels::datePrefix) + day->accessibilityLabel;
    if (day->isToday) {
        label += AccessibilityLabels::todaySuffix;
    }
    pressControlWithLabel(label);

    const std::string panel(AccessibilityIdentifiers::dateInspectorPanel);
    // The condition asks for this very date, so an inspector opened on another day does not count
    // as open.
    Task<void> deciding = sampleAndDecide(
        Landmark{panel, AcceptanceAccessibilityError::applicationRegionFrameUnavailable(panel),
                 AcceptanceAccessibilityError::dateInspectorTransitionNotObserved(),
                 AcceptanceAccessibilityError::unexpectedDateInspectorTransition()},
        step.expectsMovement, [&runtime, date] { return runtime.selectedCalendarDate() == date; }, std::move(timing));
    co_await deciding;
}

Task<void> verify(ApplicationAcceptanceInteraction::VerifyStatisticsTransition step, ApplicationRuntime& runtime,
                  AcceptanceTiming timing) {
    if (runtime.isStatisticsPresented()) {
        throw AcceptanceAccessibilityError::statisticsTransitionNotObserved();
    }
    pressControlWithLabel(std::string(AccessibilityLabels::viewStatistics));

    // The mode region stands for the whole statistics page: its x is what gets sampled.
    Task<void> deciding = sampleAndDecide(
        Landmark{std::string(AccessibilityIdentifiers::statisticsModeRegion),
                 AcceptanceAccessibilityError::statisticsRegionFrameUnavailable("mode"),
                 AcceptanceAccessibilityError::statisticsTransitionNotObserved(),
                 AcceptanceAccessibilityError::unexpectedStatisticsTransition()},
        step.expectsMovement, [&runtime] { return runtime.isStatisticsPresented(); }, std::move(timing));
    co_await deciding;
}

} // namespace TransitionVerification

namespace InteractionSteps {

Task<void> perform(Interaction::VerifyDateInspectorTransition step, ApplicationRuntime& runtime) {
    // The real timing is chosen only here; verify takes it as a parameter and works with whatever
    // clock it is given.
    Task<void> verifying = TransitionVerification::verify(std::move(step), runtime, AcceptanceTiming::real());
    co_await verifying;
}

Task<void> perform(Interaction::VerifyStatisticsTransition step, ApplicationRuntime& runtime) {
    Task<void> verifying = TransitionVerification::verify(step, runtime, AcceptanceTiming::real());
    co_await verifying;
}

} // namespace InteractionSteps
