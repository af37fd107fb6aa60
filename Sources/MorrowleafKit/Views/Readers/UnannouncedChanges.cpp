/*
 * Keeps accessibility events from being passed on while UnannouncedChanges objects live. All of
 * them share one static Scopes: constructors and destructors count scopes in and out, and
 * holdsBack() answers from what is there at that moment. The first scope also brings the teller to
 * the front of Qt's handler chain, and the last one to end restores the order found.
 * installTeller() has to run before a scope for that swap to happen.
 */
#include "Views/Readers/UnannouncedChanges.h"

#include <QAccessible>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

struct Scopes {
    // Changes inside these subtrees, or every change, are not told.
    std::vector<QPointer<QWidget>> subtrees;
    int everything = 0;
    int count = 0;
    QAccessible::UpdateHandler teller = nullptr;
    QAccessible::UpdateHandler next = nullptr;
    // While a scope lives over a handler installed after the teller (or none): that handler, put back after it.
    std::optional<QAccessible::UpdateHandler> displaced;
    QAccessible::UpdateHandler nextBeforeScopes = nullptr;
};

Scopes& scopes() {
    static Scopes state;
    return state;
}

// The widget an event is about; a painted part or a notice has none of its own, and its owner's says where it is.
const QWidget* eventWidget(QAccessibleEvent* event) {
    QObject* object = event->object();
    if (object == nullptr) {
        QAccessibleInterface* element = event->accessibleInterface();
        while (element != nullptr && element->object() == nullptr) {
            element = element->parent();
        }
        object = element != nullptr ? element->object() : nullptr;
    }
    return qobject_cast<const QWidget*>(object);
}

} // namespace

UnannouncedChanges::UnannouncedChanges(QWidget* subtree) : m_everything(subtree == nullptr) {
    Scopes& state = scopes();
    if (m_everything) {
        ++state.everything;
    } else {
        state.subtrees.emplace_back(subtree);
    }
    // Nested scopes leave the handlers alone. With teller T, next N and a handler H installed over
    // T, the first scope finds H, keeps N aside and makes H the next; the last one puts H in front
    // again and N back as next.
    if (state.count++ == 0 && state.teller != nullptr) {
        const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(state.teller);
        if (found != state.teller) {
            state.displaced = found;
            state.nextBeforeScopes = state.next;
            state.next = found;
        }
    }
}

UnannouncedChanges::~UnannouncedChanges() {
    Scopes& state = scopes();
    if (m_everything) {
        --state.everything;
    } else {
        // Takes off the newest entry, not a matching one, so scopes with a subtree must end in the
        // reverse order of their creation.
        state.subtrees.pop_back();
    }
    if (--state.count == 0 && state.displaced) {
        QAccessible::installUpdateHandler(*state.displaced);
        state.next = state.nextBeforeScopes;
        state.displaced.reset();
    }
}

bool UnannouncedChanges::holdsBack(QAccessibleEvent* event) {
    const Scopes& state = scopes();
    if (state.everything > 0) {
        return true;
    }
    const QWidget* widget = eventWidget(event);
    return widget != nullptr &&
           std::any_of(state.subtrees.begin(), state.subtrees.end(), [widget](const QPointer<QWidget>& subtree) {
               return subtree == widget || (!subtree.isNull() && subtree->isAncestorOf(widget));
           });
}

void UnannouncedChanges::installTeller(QAccessible::UpdateHandler teller) {
    Scopes& state = scopes();
    state.teller = teller;
    const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(teller);
    // Installing the same teller twice finds itself; stored as next, it would hand events to
    // itself without end.
    if (found != teller) {
        state.next = found;
    }
}

QAccessible::UpdateHandler UnannouncedChanges::next() {
    return scopes().next;
}
