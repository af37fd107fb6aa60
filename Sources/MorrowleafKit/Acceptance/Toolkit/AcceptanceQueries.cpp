/*
 * Finds elements in the live accessibility tree, reads their texts and geometry, and presses them.
 * A search pairs a predicate, which holds its text in composed form, with a walk that records the
 * elements it enters in a visited set. Plain searches report absence as an empty result; the
 * control and text-field lookups built on them throw instead, and the press functions pass what
 * they found to one shared helper. Returned elements are handles to the interface of that moment
 * and can go away later.
 */
#include "Acceptance/Toolkit/AcceptanceQueries.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Platform/Text.h"

#include <algorithm>

namespace {

using namespace AcceptanceProcessReporter;

std::string composed(const QString& text) {
    return Text::canonicallyComposed(text.toStdString());
}

// The element's labels in composed form.
std::vector<std::string> composedLabels(const AccessibilityElement& element) {
    std::vector<std::string> labels = elementLabels(element);
    for (std::string& label : labels) {
        label = Text::canonicallyComposed(label);
    }
    return labels;
}

// Expects a label that is already composed; the predicates do that once when they are built rather
// than for each element. The whole label must match: "Save" does not find "Save as".
bool hasLabel(const AccessibilityElement& element, const std::string& composedLabel) {
    const std::vector<std::string> labels = composedLabels(element);
    return std::find(labels.begin(), labels.end(), composedLabel) != labels.end();
}

// An element whose actions cannot be read has an empty list, so it simply does not match and the
// search moves on.
bool offersPress(const AccessibilityElement& element) {
    return actionNames(element).contains(AccessibilityAction::press);
}

void press(const AccessibilityElement& element, QLatin1StringView action) {
    const AccessibilityResultCode code = element.performAction(action);
    // Any code other than success is thrown, so a caller that gets past this point knows the
    // action was accepted.
    if (code != AccessibilityResult::success) {
        throw AcceptanceAccessibilityError::queryFailed(code);
    }
}

// A read whose failure is thrown, and whose missing or foreign value is the caller's error.
AccessibilityRead checkedRead(const AccessibilityElement& element, QLatin1StringView name) {
    AccessibilityRead read = element.attribute(name);
    if (!read.succeeded()) {
        throw AcceptanceAccessibilityError::queryFailed(read.code);
    }
    return read;
}

} // namespace

namespace AcceptanceProcessReporter {

QStringList attributeNames(const AccessibilityElement& element) {
    // The application element is exempt from the interface test; for other elements a null
    // interface means they are gone. collectAccessibilityTexts relies on this throw to abandon the
    // subtree of a vanished child.
    if (!element.isApplication() && element.interface() == nullptr) {
        throw AcceptanceAccessibilityError::queryFailed(AccessibilityResult::invalidUIElement);
    }
    return element.attributeNames();
}

QStringList actionNames(const AccessibilityElement& element) {
    return element.actionNames();
}

std::vector<std::string> elementLabels(const AccessibilityElement& element) {
    std::vector<std::string> labels;
    for (const QLatin1StringView name : AccessibilityAttribute::labelAttributes) {
        const AccessibilityRead read = element.attribute(name);
        // Failed reads and values that are not strings are left out without a gap, so a label's
        // index does not tell which attribute it came from.
        if (const QString* text = read.succeeded() ? read.as<QString>() : nullptr) {
            labels.push_back(text->toStdString());
        }
    }
    return labels;
}

std::vector<AccessibilityElement> accessibilityElements(const AccessibilityRead& value) {
    return AccessibilityWalk::elements(value);
}

std::optional<AccessibilityElement> findElement(const AccessibilityElement& from, Visited& visited,
                                                const ElementPredicate& matching) {
    // The visited set belongs to the caller. A search of the whole tree needs an empty one,
    // because elements already in the set count as entered.
    return AccessibilityWalk::findFirst(from, matching, &visited);
}

std::vector<AccessibilityElement> findElements(const AccessibilityElement& from, Visited& visited,
                                               const ElementPredicate& matching) {
    return AccessibilityWalk::findAll(from, matching, &visited);
}

std::optional<AccessibilityElement> findControl(const std::string& label, const AccessibilityElement& from,
                                                Visited& visited) {
    return findElement(from, visited, exactPressPredicate(label));
}

void collectAccessibilityTexts(const AccessibilityElement& from, Visited& visited, std::vector<std::string>& into) {
    // Recorded before anything is read, because the attributes followed below may lead back up. If
    // A lists B as a child and B names A as its parent, the second arrival at A returns here
    // instead of recursing forever.
    if (!visited.insert(from.identity()).second) {
        return;
    }
    for (const QLatin1StringView name : AccessibilityAttribute::textAttributes) {
        const AccessibilityRead read = from.attribute(name);
        const QString* text = read.succeeded() ? read.as<QString>() : nullptr;
        // Unlike elementLabels, empty strings are dropped. A text carried by two attributes of one
        // element is appended twice.
        if (text != nullptr && !text->isEmpty()) {
            into.push_back(text->toStdString());
        }
    }
    // Here nothing is skipped: the visited set alone ends the walk.
    for (const QString& name : attributeNames(from)) {
        const AccessibilityRead read = from.attribute(name);
        // One unreadable attribute costs only the elements behind it; the remaining attributes are
        // still followed.
        if (!read.succeeded()) {
            continue;
        }
        for (const AccessibilityElement& child : accessibilityElements(read)) {
            // The child's own texts are appended before attributeNames can throw, which is why
            // they stay in the result. Catching inside the loop lets the child's siblings be
            // visited too.
            try {
                collectAccessibilityTexts(child, visited, into);
            } catch (const AcceptanceAccessibilityError&) {
                // A child that went away keeps what it gave; the walk goes on without its subtree.
            }
        }
    }
}

std::vector<AccessibilityElement> labeledElements(const std::string& label) {
    Visited visited;
    return findElements(AccessibilityElement::application(), visited, labeledPredicate(label));
}

std::unordered_map<std::string, AccessibilityElement>
elementsByAccessibilityIdentifier(const std::vector<std::string>& identifiers) {
    std::unordered_map<std::string, AccessibilityElement> found;
    if (identifiers.empty()) {
        return found;
    }
    QStringList wanted;
    for (const std::string& identifier : identifiers) {
        wanted.append(QString::fromStdString(identifier));
    }
    for (auto& [identifier, element] : AccessibilityWalk::elementsByIdentifier(wanted)) {
        // A key is held once, so asking for the same identifier twice yields at most one entry.
        // Callers that compare the result's size with the request's need distinct identifiers.
        found.emplace(identifier.toStdString(), element);
    }
    return found;
}

std::optional<AccessibilityElement> elementWithIdentifier(const std::string& identifier) {
    // The identifier is passed on as given, without the canonical composition applied to labels
    // and values.
    return AccessibilityWalk::elementByIdentifier(QString::fromStdString(identifier));
}

AccessibilityElement controlWithIdentifier(const std::string& identifier) {
    std::optional<AccessibilityElement> element = elementWithIdentifier(identifier);
    if (!element) {
        throw ApplicationAcceptanceError::controlNotFound(identifier);
    }
    return *element;
}

AccessibilityElement textField(const std::string& currentValue) {
    Visited visited;
    // The current text serves as the field's address. When two fields show the same text, the
    // first in walk order is returned.
    if (auto field = findElement(AccessibilityElement::application(), visited, textFieldPredicate(currentValue))) {
        return *field;
    }
    throw AcceptanceAccessibilityError::textFieldNotFound(currentValue);
}

void pressControlWithExactLabel(const std::string& label) {
    Visited visited;
    const auto control = findElement(AccessibilityElement::application(), visited, exactPressPredicate(label));
    if (!control) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    press(*control, AccessibilityAction::press);
}

void pressControlWithLabel(const std::string& label) {
    Visited visited;
    pressControlWithLabel(label, AccessibilityElement::application(), visited);
}

void pressControlWithLabel(const std::string& label, const AccessibilityElement& from, Visited& visited) {
    const auto control = findControl(label, from, visited);
    if (!control) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    // The search has already required the press action, so an element that offers only a menu is
    // not found at all. Where both are offered, the menu wins.
    const bool hasMenu = actionNames(*control).contains(AccessibilityAction::showMenu);
    press(*control, hasMenu ? AccessibilityAction::showMenu : AccessibilityAction::press);
}

void pressControlWithIdentifier(const std::string& identifier) {
    // With no check of the listed actions, a refused press surfaces as queryFailed, and
    // controlNotFound is left to mean that the identifier is absent.
    press(controlWithIdentifier(identifier), AccessibilityAction::press);
}

QPointF renderedPosition(const AccessibilityElement& element, const AcceptanceAccessibilityError& unavailableError) {
    const AccessibilityRead read = checkedRead(element, AccessibilityAttribute::position);
    // The cast gives null for an absent value and for one of another type, so both cases reach the
    // caller's error below.
    if (const QPointF* point = read.as<QPointF>()) {
        return *point;
    }
    throw unavailableError;
}

QSizeF renderedSize(const AccessibilityElement& element, const AcceptanceAccessibilityError& unavailableError) {
    const AccessibilityRead read = checkedRead(element, AccessibilityAttribute::size);
    if (const QSizeF* size = read.as<QSizeF>()) {
        return *size;
    }
    throw unavailableError;
}

AccessibilityRange selectedTextRange(const AccessibilityElement& element) {
    const AccessibilityRead read = checkedRead(element, AccessibilityAttribute::selectedTextRange);
    if (const AccessibilityRange* range = read.as<AccessibilityRange>()) {
        return *range;
    }
    throw AcceptanceAccessibilityError::textFieldSelectionUnavailable();
}

ElementPredicate exactPressPredicate(const std::string& label) {
    // The composed label is captured by value, so the predicate can outlive the string it was
    // built from, as it may when a wait keeps it. The label is tested first, and actions are read
    // only for elements that carry it.
    return [label = Text::canonicallyComposed(label)](const AccessibilityElement& element) {
        return hasLabel(element, label) && offersPress(element);
    };
}

ElementPredicate labeledPredicate(const std::string& label) {
    return [label = Text::canonicallyComposed(label)](const AccessibilityElement& element) {
        const std::vector<std::string> labels = composedLabels(element);
        // Containment is enough here: "Run" finds "Morning Run, 30 min". An empty text is
        // contained in every string, so it matches each element that has at least one label.
        return std::any_of(labels.begin(), labels.end(),
                           [&label](const std::string& other) { return other.find(label) != std::string::npos; });
    };
}

ElementPredicate textFieldPredicate(const std::string& value) {
    return [value = Text::canonicallyComposed(value)](const AccessibilityElement& element) {
        const AccessibilityRead role = element.attribute(AccessibilityAttribute::role);
        const QString* roleText = role.succeeded() ? role.as<QString>() : nullptr;
        // Testing the role first excludes other elements that show the same text, and spares them
        // the read of their value.
        if (roleText == nullptr || *roleText != AccessibilityRole::textField) {
            return false;
        }
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::value);
        const QString* text = read.succeeded() ? read.as<QString>() : nullptr;
        // A field whose value is absent or not a string does not match, even when the wanted text
        // is empty.
        return text != nullptr && composed(*text) == value;
    };
}

} // namespace AcceptanceProcessReporter
