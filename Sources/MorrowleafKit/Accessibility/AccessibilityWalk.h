#pragma once

#include "Accessibility/AccessibilityElement.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Depth-first walks of the accessibility tree in one fixed order: the application, then its windows in the order
// they were created; at every element first the element itself, then what its attributes lead to, in the order of
// AccessibilityElement::attributeNames (only the children hold elements besides the attributes that lead back up,
// which a walk does not follow), that is its visible children in Qt's order. Every element is entered once per
// walk, keyed by its identity; nothing is cached between walks. Main thread only.
namespace AccessibilityWalk {

using Predicate = std::function<bool(const AccessibilityElement&)>;
using Visited = std::unordered_set<std::uint64_t>;

// The elements an attribute value holds: the element itself, or the elements of a list in order.
std::vector<AccessibilityElement> elements(const AccessibilityRead& read);

// The first element in walk order for which the predicate holds.
std::optional<AccessibilityElement> findFirst(const AccessibilityElement& root, const Predicate& predicate,
                                              Visited* visited = nullptr);
// Every such element, in walk order.
std::vector<AccessibilityElement> findAll(const AccessibilityElement& root, const Predicate& predicate,
                                          Visited* visited = nullptr);

// For each identifier, the first element in walk order that carries it; identifiers nobody carries are left out.
// One walk, however many identifiers.
std::unordered_map<QString, AccessibilityElement>
elementsByIdentifier(const QStringList& identifiers,
                     const AccessibilityElement& root = AccessibilityElement::application());
std::optional<AccessibilityElement>
elementByIdentifier(const QString& identifier, const AccessibilityElement& root = AccessibilityElement::application());

// One line per element from the application down to it: role, identifier and labels.
QString describePath(const AccessibilityElement& element);
// For an identifier that no element carries: the elements whose identifiers come closest to it (the longest shared
// beginning), each with its path and the identifiers of its siblings; or, when nothing comes close, the windows'
// top levels.
QString describeSurroundings(const QString& identifier,
                             const AccessibilityElement& root = AccessibilityElement::application());

} // namespace AccessibilityWalk
