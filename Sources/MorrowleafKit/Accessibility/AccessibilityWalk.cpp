#include "Accessibility/AccessibilityWalk.h"

#include <algorithm>
#include <unordered_set>

namespace {

// Pre-order; `visit` answers whether to stop.
bool walk(const AccessibilityElement& element, AccessibilityWalk::Visited& visited,
          const std::function<bool(const AccessibilityElement&)>& visit) {
    if (!visited.insert(element.identity()).second) {
        return false;
    }
    if (visit(element)) {
        return true;
    }
    // Children are the only attribute that leads down: parent, window and top level lead back up, and the
    // application's windows are its children again.
    for (const AccessibilityElement& child :
         AccessibilityWalk::elements(element.attribute(AccessibilityAttribute::children))) {
        if (walk(child, visited, visit)) {
            return true;
        }
    }
    return false;
}

QString describe(const AccessibilityElement& element) {
    QString line = element.role();
    const QString identifier = element.identifier();
    if (!identifier.isEmpty()) {
        line += QStringLiteral(" #") + identifier;
    }
    for (const QString& label : element.labels()) {
        line += QStringLiteral(" \"") + label + QLatin1Char('"');
    }
    return line;
}

qsizetype sharedBeginning(const QString& first, const QString& second) {
    const qsizetype length = std::min(first.size(), second.size());
    qsizetype shared = 0;
    while (shared < length && first[shared] == second[shared]) {
        ++shared;
    }
    return shared;
}

} // namespace

std::vector<AccessibilityElement> AccessibilityWalk::elements(const AccessibilityRead& read) {
    if (const auto* element = read.as<AccessibilityElement>()) {
        return {*element};
    }
    if (const auto* list = read.as<std::vector<AccessibilityElement>>()) {
        return *list;
    }
    return {};
}

std::optional<AccessibilityElement> AccessibilityWalk::findFirst(const AccessibilityElement& root,
                                                                 const Predicate& predicate, Visited* visited) {
    Visited own;
    std::optional<AccessibilityElement> found;
    walk(root, visited != nullptr ? *visited : own, [&](const AccessibilityElement& element) {
        if (predicate(element)) {
            found = element;
            return true;
        }
        return false;
    });
    return found;
}

std::vector<AccessibilityElement> AccessibilityWalk::findAll(const AccessibilityElement& root,
                                                             const Predicate& predicate, Visited* visited) {
    Visited own;
    std::vector<AccessibilityElement> found;
    walk(root, visited != nullptr ? *visited : own, [&](const AccessibilityElement& element) {
        if (predicate(element)) {
            found.push_back(element);
        }
        return false;
    });
    return found;
}

std::unordered_map<QString, AccessibilityElement>
AccessibilityWalk::elementsByIdentifier(const QStringList& identifiers, const AccessibilityElement& root) {
    std::unordered_map<QString, AccessibilityElement> found;
    if (identifiers.isEmpty()) {
        return found;
    }
    const std::unordered_set<QString> wanted(identifiers.begin(), identifiers.end());
    Visited visited;
    walk(root, visited, [&](const AccessibilityElement& element) {
        const QString identifier = element.identifier();
        if (!identifier.isEmpty() && wanted.contains(identifier)) {
            found.emplace(identifier, element);
        }
        return found.size() == wanted.size();
    });
    return found;
}

std::optional<AccessibilityElement> AccessibilityWalk::elementByIdentifier(const QString& identifier,
                                                                           const AccessibilityElement& root) {
    const auto found = elementsByIdentifier({identifier}, root);
    const auto element = found.find(identifier);
    if (element == found.end()) {
        return std::nullopt;
    }
    return element->second;
}

QString AccessibilityWalk::describePath(const AccessibilityElement& element) {
    std::vector<AccessibilityElement> path{element};
    while (!path.back().isApplication()) {
        const AccessibilityRead read = path.back().attribute(AccessibilityAttribute::parent);
        const auto* parent = read.as<AccessibilityElement>();
        if (parent == nullptr) {
            break;
        }
        path.push_back(*parent);
    }
    QString text;
    int depth = 0;
    for (auto step = path.rbegin(); step != path.rend(); ++step, ++depth) {
        text += QString(depth * 2, QLatin1Char(' ')) + describe(*step) + QLatin1Char('\n');
    }
    return text;
}

QString AccessibilityWalk::describeSurroundings(const QString& identifier, const AccessibilityElement& root) {
    struct Candidate {
        AccessibilityElement element;
        qsizetype shared;
    };
    std::vector<Candidate> candidates;
    findAll(root, [&](const AccessibilityElement& element) {
        const QString other = element.identifier();
        if (!other.isEmpty()) {
            candidates.push_back({element, sharedBeginning(identifier, other)});
        }
        return false;
    });
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& first, const Candidate& second) { return first.shared > second.shared; });

    QString text = QStringLiteral("No element carries the identifier \"") + identifier + QStringLiteral("\".\n");
    if (candidates.empty() || candidates.front().shared == 0) {
        text += QStringLiteral("Nothing comes close; the top of the tree:\n");
        for (const AccessibilityElement& window : AccessibilityElement::application().children()) {
            text += describePath(window);
            for (const AccessibilityElement& child : window.children()) {
                text += QStringLiteral("    ") + describe(child) + QLatin1Char('\n');
            }
        }
        return text;
    }
    const qsizetype best = candidates.front().shared;
    int shown = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.shared < best || shown == 5) {
            break;
        }
        ++shown;
        text += QStringLiteral("Closest: #") + candidate.element.identifier() + QLatin1Char('\n');
        text += describePath(candidate.element);
        const AccessibilityRead read = candidate.element.attribute(AccessibilityAttribute::parent);
        if (const auto* parent = read.as<AccessibilityElement>()) {
            QStringList siblings;
            for (const AccessibilityElement& sibling : parent->children()) {
                const QString siblingIdentifier = sibling.identifier();
                siblings.append(siblingIdentifier.isEmpty() ? sibling.role() : QLatin1Char('#') + siblingIdentifier);
            }
            text += QStringLiteral("  siblings: ") + siblings.join(QStringLiteral(", ")) + QLatin1Char('\n');
        }
    }
    return text;
}
