#include "Acceptance/Toolkit/AcceptanceControlVerifications.h"

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"

namespace {

using namespace AcceptanceProcessReporter;
using Error = AcceptanceAccessibilityError;

bool isFocusSettable(const AccessibilityElement& element) {
    bool settable = false;
    const AccessibilityResultCode code = element.isAttributeSettable(AccessibilityAttribute::focused, settable);
    return code == AccessibilityResult::success && settable;
}

// The attribute as a number, absent for a failed read, no value or a value of another kind.
std::optional<double> number(const AccessibilityElement& element, QLatin1StringView name) {
    const AccessibilityRead read = element.attribute(name);
    const double* value = read.succeeded() ? read.as<double>() : nullptr;
    return value != nullptr ? std::optional<double>(*value) : std::nullopt;
}

bool readsAsFocused(const AccessibilityElement& element) {
    const std::optional<double> focused = number(element, AccessibilityAttribute::focused);
    return focused && *focused != 0;
}

} // namespace

namespace AcceptanceProcessReporter {

void verifyNonEditableDate(const std::string& label) {
    const std::vector<AccessibilityElement> elements = labeledElements(label);
    if (elements.empty()) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    for (const AccessibilityElement& element : elements) {
        if (actionNames(element).contains(AccessibilityAction::press) || isFocusSettable(element)) {
            throw Error::futureDateIsEditable(label);
        }
    }
}

void verifyKeyboardFocus(const std::string& label) {
    Visited visited;
    const std::optional<AccessibilityElement> control =
        findControl(label, AccessibilityElement::application(), visited);
    if (!control) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    if (!isFocusSettable(*control) ||
        control->setAttribute(AccessibilityAttribute::focused, 1.0) != AccessibilityResult::success ||
        !readsAsFocused(*control)) {
        throw Error::controlNotKeyboardFocusable(label);
    }
    control->setAttribute(AccessibilityAttribute::focused, 0.0);
}

void verifyDisabledControl(const std::string& label) {
    std::vector<AccessibilityElement> controls;
    for (const AccessibilityElement& element : labeledElements(label)) {
        if (number(element, AccessibilityAttribute::enabled)) {
            controls.push_back(element);
        }
    }
    if (controls.empty()) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    for (const AccessibilityElement& control : controls) {
        const std::optional<double> enabled = number(control, AccessibilityAttribute::enabled);
        if (!enabled || *enabled != 0) {
            throw Error::controlNotDisabled(label);
        }
        if (isFocusSettable(control) &&
            control.setAttribute(AccessibilityAttribute::focused, 1.0) == AccessibilityResult::success &&
            readsAsFocused(control)) {
            throw Error::disabledControlKeyboardFocusable(label);
        }
        // A disabled control must swallow this.
        control.performAction(AccessibilityAction::press);
    }
}

void verifyNoHelp(const std::string& identifier) {
    const AccessibilityRead read = controlWithIdentifier(identifier).attribute(AccessibilityAttribute::help);
    const QString* help = read.succeeded() ? read.as<QString>() : nullptr;
    if (help != nullptr && !help->isEmpty()) {
        throw Error::unexpectedHelp(identifier);
    }
}

} // namespace AcceptanceProcessReporter
