#pragma once

#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Accessibility/AccessibilityElement.h"
#include "Accessibility/AccessibilityWalk.h"

#include <QPointF>
#include <QSizeF>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The acceptance run's view of its own interface: walks of this process's accessibility tree from the application
// element, labels and texts, lookups by label, identifier or text-field value, geometry reads, and presses.
//
// Every query starts from the application and walks the whole current tree, pre-order, entering each element once
// (keyed by its identity); nothing is cached between queries. An attribute read that ends in success, no value or an
// unsupported attribute may carry nothing; any other code is a failed read, which searches pass over. Texts are
// compared after canonical composition: case-sensitive, equal when canonically equivalent. Main thread only.
namespace AcceptanceProcessReporter {

using Visited = AccessibilityWalk::Visited;
using ElementPredicate = AccessibilityWalk::Predicate;

// The element's attribute names; queryFailed with the code when they cannot be read (the element is gone).
QStringList attributeNames(const AccessibilityElement& element);
// Its action names; none when they cannot be read.
QStringList actionNames(const AccessibilityElement& element);
// The strings among its title, description, value and help, in that order, empty ones included.
std::vector<std::string> elementLabels(const AccessibilityElement& element);
// The elements an attribute value holds: the element, or the elements of a list in order.
std::vector<AccessibilityElement> accessibilityElements(const AccessibilityRead& value);

// The first element, pre-order, for which the predicate holds; the attributes leading back up are not followed.
std::optional<AccessibilityElement> findElement(const AccessibilityElement& from, Visited& visited,
                                                const ElementPredicate& matching);
// Every such element, in walk order.
std::vector<AccessibilityElement> findElements(const AccessibilityElement& from, Visited& visited,
                                               const ElementPredicate& matching);
// The first element with exactly this label that offers "AXPress".
std::optional<AccessibilityElement> findControl(const std::string& label, const AccessibilityElement& from,
                                                Visited& visited);
// Appends the non-empty texts (title, description, value, help, placeholder) of every element reached from `from`,
// following every attribute, in walk order with repeats. Throws queryFailed only when `from` itself cannot be read;
// an element below that cannot be read keeps the texts it gave and is not walked further.
void collectAccessibilityTexts(const AccessibilityElement& from, Visited& visited, std::vector<std::string>& into);

// Every element one of whose labels equals the text or contains it.
std::vector<AccessibilityElement> labeledElements(const std::string& label);
// For each identifier, the first element in walk order that carries it; identifiers nobody carries are left out.
// One walk; none for an empty list.
std::unordered_map<std::string, AccessibilityElement>
elementsByAccessibilityIdentifier(const std::vector<std::string>& identifiers);
// The first element in walk order that carries the identifier, if any.
std::optional<AccessibilityElement> elementWithIdentifier(const std::string& identifier);
// The same; controlNotFound(identifier) when no element carries it.
AccessibilityElement controlWithIdentifier(const std::string& identifier);
// The text field whose value is exactly the text; textFieldNotFound otherwise.
AccessibilityElement textField(const std::string& currentValue);

// Presses the first element with exactly this label that offers "AXPress". controlNotFound when there is none;
// queryFailed with the code when the press is refused. A press acts before it returns; nothing waits for its effect.
void pressControlWithExactLabel(const std::string& label);
// The same search; an element that also offers "AXShowMenu" has its menu opened instead.
void pressControlWithLabel(const std::string& label);
void pressControlWithLabel(const std::string& label, const AccessibilityElement& from, Visited& visited);
// Presses the first element carrying the identifier, whatever actions it lists.
void pressControlWithIdentifier(const std::string& identifier);

// The top-left corner in global points and the size. A failed read is queryFailed with its code; no value, or a
// value of another kind, is `unavailableError`.
QPointF renderedPosition(const AccessibilityElement& element, const AcceptanceAccessibilityError& unavailableError);
QSizeF renderedSize(const AccessibilityElement& element, const AcceptanceAccessibilityError& unavailableError);
// The selection in UTF-16 units; queryFailed for a failed read, textFieldSelectionUnavailable for anything else.
AccessibilityRange selectedTextRange(const AccessibilityElement& element);

// The predicates of the searches above, for the waits.
ElementPredicate exactPressPredicate(const std::string& label);
ElementPredicate labeledPredicate(const std::string& label);
// "AXRole" reads "AXTextField" and "AXValue" reads as a string equal to the text.
ElementPredicate textFieldPredicate(const std::string& value);

} // namespace AcceptanceProcessReporter
