#include "Acceptance/Toolkit/AcceptanceWaits.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "Acceptance/Toolkit/AcceptanceWindows.h"
#include "Platform/Text.h"
#include "Runtime/ApplicationRuntime.h"

#include <QFileDialog>
#include <QWidget>
#include <algorithm>

namespace {

using namespace AcceptanceProcessReporter;

// One poll of the text wait: the tree's texts, or the debug text of the failure that stopped the walk.
struct TextPoll {
    std::vector<std::string> texts;
    std::optional<std::string> failure;
};

TextPoll pollTexts() {
    TextPoll poll;
    try {
        Visited visited;
        std::vector<std::string> collected;
        collectAccessibilityTexts(AccessibilityElement::application(), visited, collected);
        poll.texts = Text::sortedByScalarValues(std::move(collected));
    } catch (const AcceptanceAccessibilityError& error) {
        poll.failure = error.debugDescription();
    }
    return poll;
}

bool isSeen(const std::string& required, const std::vector<std::string>& observed) {
    return std::binary_search(observed.begin(), observed.end(), Text::canonicallyComposed(required));
}

bool readsAsEnabled(const AccessibilityElement& element) {
    if (!actionNames(element).contains(AccessibilityAction::press)) {
        return false;
    }
    const AccessibilityRead read = element.attribute(AccessibilityAttribute::enabled);
    const double* number = read.succeeded() ? read.as<double>() : nullptr;
    return number != nullptr && *number != 0;
}

} // namespace

namespace AcceptanceProcessReporter {

Task<void> waitUntil(double timeout, std::optional<std::string> context, std::function<bool()> condition,
                     AcceptanceTiming timing, std::chrono::milliseconds pause) {
    const auto deadline = timing.deadline(timeout);
    while (true) {
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (condition()) {
            co_return;
        }
        if (timing.now() >= deadline) {
            break;
        }
    }
    if (context) {
        throw AcceptanceAccessibilityError::interactionFailed(*context, "timed out");
    }
    throw AcceptanceAccessibilityError::interactionTimedOut();
}

Task<std::vector<std::string>> waitForAccessibilityTexts(std::vector<std::string> required, double timeout,
                                                         AcceptanceTiming timing, std::chrono::milliseconds pause) {
    const auto deadline = timing.deadline(timeout);
    std::vector<std::string> observed;
    std::optional<std::string> failure;
    while (true) {
        TextPoll poll = pollTexts();
        if (poll.failure) {
            failure = std::move(poll.failure);
        } else {
            observed = std::move(poll.texts);
            const bool complete = std::all_of(required.begin(), required.end(),
                                              [&observed](const std::string& text) { return isSeen(text, observed); });
            if (complete) {
                co_return observed;
            }
        }
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (timing.now() >= deadline) {
            break;
        }
    }

    std::vector<std::string> missing;
    std::vector<std::string> composedMissing;
    for (const std::string& text : required) {
        if (!isSeen(text, observed)) {
            missing.push_back(text);
            composedMissing.push_back(Text::canonicallyComposed(text));
        }
    }
    std::vector<std::string> related;
    if (failure) {
        related.push_back(*failure);
    }
    for (const std::string& text : observed) {
        const bool overlaps = std::any_of(composedMissing.begin(), composedMissing.end(), [&text](const auto& other) {
            return text.find(other) != std::string::npos || other.find(text) != std::string::npos;
        });
        if (overlaps) {
            related.push_back(text);
        }
    }
    throw AcceptanceAccessibilityError::contentNotReady(std::move(missing), std::move(related));
}

Task<AccessibilityElement> waitForTextField(std::string value, double timeout, AcceptanceTiming timing,
                                            std::chrono::milliseconds pause) {
    const auto deadline = timing.deadline(timeout);
    const ElementPredicate isField = textFieldPredicate(value);
    while (true) {
        Visited visited;
        if (auto field = findElement(AccessibilityElement::application(), visited, isField)) {
            co_return *field;
        }
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (timing.now() >= deadline) {
            break;
        }
    }
    throw AcceptanceAccessibilityError::textFieldNotFound(value);
}

Task<void> waitForEnabledControl(std::string label, double timeout, AcceptanceTiming timing,
                                 std::chrono::milliseconds pause) {
    const auto deadline = timing.deadline(timeout);
    while (true) {
        const std::vector<AccessibilityElement> candidates = labeledElements(label);
        if (std::any_of(candidates.begin(), candidates.end(), readsAsEnabled)) {
            co_return;
        }
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (timing.now() >= deadline) {
            break;
        }
    }
    throw AcceptanceAccessibilityError::controlNotReady(label);
}

Task<void> waitForPrimaryPageIfNeeded(std::string label, ApplicationRuntime& runtime, AcceptanceTiming timing,
                                      std::chrono::milliseconds pause, double timeout) {
    std::optional<PrimaryPage> page;
    for (const PrimaryPage candidate : {PrimaryPage::activity, PrimaryPage::calendar}) {
        if (label == ::label(candidate)) {
            page = candidate;
            break;
        }
    }
    if (!page) {
        co_await yieldToEventLoop();
        co_return;
    }
    const auto deadline = timing.deadline(timeout);
    const ElementPredicate isControl = exactPressPredicate(label);
    while (runtime.selectedPage() != *page) {
        Visited visited;
        if (const auto control = findElement(AccessibilityElement::application(), visited, isControl)) {
            // Whatever the press answers, the next poll looks again.
            control->performAction(AccessibilityAction::press);
        }
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (timing.now() >= deadline) {
            throw AcceptanceAccessibilityError::interactionTimedOut();
        }
    }
}

Task<QPointer<QFileDialog>> waitForSavePanel(double timeout, AcceptanceTiming timing, std::chrono::milliseconds pause) {
    const auto deadline = timing.deadline(timeout);
    while (true) {
        for (QWidget* window : AcceptanceWindows::applicationWindows()) {
            auto* panel = qobject_cast<QFileDialog*>(window);
            if (panel != nullptr && panel->isVisible()) {
                co_return QPointer<QFileDialog>(panel);
            }
        }
        Task<void> pausing = timing.sleep(pause);
        co_await pausing;
        if (timing.now() >= deadline) {
            break;
        }
    }
    throw AcceptanceAccessibilityError::savePanelNotFound();
}

} // namespace AcceptanceProcessReporter
