#include "Accessibility/AccessibilityPaintedElement.h"

#include "Accessibility/AccessibilityIdentity.h"
#include "Accessibility/AccessibilityStatedReach.h"

#include <cmath>

AccessibilityPaintedElement::AccessibilityPaintedElement(QAccessibleInterface* owner,
                                                         AccessibilityPaintedContent content)
    : m_owner(owner), m_content(std::move(content)) {}

QWindow* AccessibilityPaintedElement::window() const {
    return m_owner != nullptr ? m_owner->window() : nullptr;
}

QString AccessibilityPaintedElement::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name:
        return m_content.name;
    case QAccessible::Value:
        return m_content.value;
    case QAccessible::Help:
        return m_content.help;
    case QAccessible::Description:
        return AccessibilityIdentity::description(m_content.name, m_content.value, m_content.help);
    case AccessibilityIdentity::identifierTextRole:
        return m_content.identifier;
    default:
        return {};
    }
}

QRect AccessibilityPaintedElement::rect() const {
    return m_content.frame.toAlignedRect();
}

namespace {

QAccessible::State partState(const QAccessibleInterface* owner, QAccessible::State ownerState) {
    QAccessible::State state;
    if (owner != nullptr) {
        state.invisible = ownerState.invisible;
        state.disabled = ownerState.disabled;
    }
    state.readOnly = true;
    return state;
}

} // namespace

QAccessible::State AccessibilityPaintedElement::state() const {
    return partState(m_owner, m_owner != nullptr ? m_owner->state() : QAccessible::State());
}

QAccessible::State AccessibilityPaintedElement::statedState() const {
    return partState(m_owner, m_owner != nullptr ? AccessibilityStated::state(m_owner) : QAccessible::State());
}

std::optional<QRectF> AccessibilityPaintedElement::fractionalFrame() const {
    if (!m_content.frame.isValid()) {
        return std::nullopt;
    }
    return m_content.frame;
}

AccessibilityPaintedChildren::~AccessibilityPaintedChildren() {
    for (const QAccessible::Id id : m_ids) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

void AccessibilityPaintedChildren::update(std::vector<AccessibilityPaintedContent> contents) {
    std::vector<std::optional<QAccessible::Id>> kept(contents.size());
    std::vector<bool> used(m_ids.size(), false);
    for (std::size_t index = 0; index < contents.size(); ++index) {
        for (std::size_t old = 0; old < m_ids.size(); ++old) {
            if (used[old]) {
                continue;
            }
            auto* element = static_cast<AccessibilityPaintedElement*>(QAccessible::accessibleInterface(m_ids[old]));
            if (element == nullptr) {
                continue;
            }
            const bool sameIdentifier =
                !contents[index].identifier.isEmpty() && element->content().identifier == contents[index].identifier;
            const bool samePosition =
                contents[index].identifier.isEmpty() && element->content().identifier.isEmpty() && old == index;
            if (sameIdentifier || samePosition) {
                element->setContent(contents[index]);
                kept[index] = m_ids[old];
                used[old] = true;
                break;
            }
        }
    }
    for (std::size_t old = 0; old < m_ids.size(); ++old) {
        if (!used[old]) {
            QAccessible::deleteAccessibleInterface(m_ids[old]);
        }
    }
    for (std::size_t index = 0; index < contents.size(); ++index) {
        if (!kept[index]) {
            kept[index] =
                QAccessible::registerAccessibleInterface(new AccessibilityPaintedElement(m_owner, contents[index]));
        }
    }
    m_ids.clear();
    for (const auto& id : kept) {
        m_ids.push_back(*id);
    }
}

QAccessibleInterface* AccessibilityPaintedChildren::child(int index) const {
    if (index < 0 || index >= count()) {
        return nullptr;
    }
    return QAccessible::accessibleInterface(m_ids[static_cast<std::size_t>(index)]);
}

int AccessibilityPaintedChildren::indexOf(const QAccessibleInterface* child) const {
    for (int index = 0; index < count(); ++index) {
        if (QAccessible::accessibleInterface(m_ids[static_cast<std::size_t>(index)]) == child) {
            return index;
        }
    }
    return -1;
}

QAccessibleInterface* AccessibilityPaintedChildren::childAt(QPointF point) const {
    for (int index = count() - 1; index >= 0; --index) {
        auto* element = static_cast<AccessibilityPaintedElement*>(child(index));
        if (element != nullptr && element->content().frame.contains(point)) {
            return element;
        }
    }
    return nullptr;
}
