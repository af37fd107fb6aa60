#pragma once

#include <QAccessible>

class QAccessibleInterface;

// An interface that keeps from Linux screen readers what this process's walk still reads. Qt's platform bridge reads
// state() and the children, which leave out of the tree what a reader must not come across (a hidden widget, content
// held beneath a modal layer, as the views' own mapping decides) and never read as not visible what may show again;
// the walk reads the stated ones, the tree as the views have it: a hidden widget hidden, and content beneath a layer
// in place and disabled, as the acceptance contract has it.
class AccessibilityStatedReach {
public:
    virtual ~AccessibilityStatedReach() = default;
    virtual QAccessible::State statedState() const = 0;
    virtual int statedChildCount() const = 0;
    virtual QAccessibleInterface* statedChild(int index) const = 0;
};

// The state and the children of an element as this process's walk reads them: the stated ones where its interface
// has them, else the ones every reader gets.
namespace AccessibilityStated {

inline QAccessible::State state(const QAccessibleInterface* element) {
    if (const auto* stated = dynamic_cast<const AccessibilityStatedReach*>(element)) {
        return stated->statedState();
    }
    return element->state();
}

inline int childCount(const QAccessibleInterface* element) {
    if (const auto* stated = dynamic_cast<const AccessibilityStatedReach*>(element)) {
        return stated->statedChildCount();
    }
    return element->childCount();
}

inline QAccessibleInterface* child(const QAccessibleInterface* element, int index) {
    if (const auto* stated = dynamic_cast<const AccessibilityStatedReach*>(element)) {
        return stated->statedChild(index);
    }
    return element->child(index);
}

} // namespace AccessibilityStated
