#include "Views/Widgets/ScreenReaderTree.h"

#include "Views/Widgets/AccessibleFieldText.h"
#include "Views/Widgets/ReaderTextChanges.h"

#include <QAccessible>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

constexpr const char* heldProperty = "morrowleafHeldBeneathLayer";

const QWidget* heldAncestor(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        if (isHeldBeneathLayer(widget)) {
            return widget;
        }
    }
    return nullptr;
}

// Whether the widget is enabled but for content held beneath a layer: readers get the state it had before.
bool isEnabledToReaders(const QWidget* widget) {
    if (widget->isEnabled()) {
        return true;
    }
    const QWidget* held = heldAncestor(widget);
    if (held == nullptr) {
        return false;
    }
    const QWidget* above = held->parentWidget();
    return (above == nullptr || above->isEnabled()) && (widget == held || widget->isEnabledTo(held));
}

// What Linux readers are told, decided in tellReaders: nothing while an UnannouncedChanges holds it back, a field's
// text in characters (AccessibleFieldText), the rest as Qt tells it.
struct Telling {
    // Changes inside these subtrees, or every change, are not told.
    std::vector<QPointer<QWidget>> subtrees;
    int everything = 0;
    int scopes = 0;
    // Where what is told goes on: a handler that was installed before (a test's, reading what the platform bridge
    // would get), else the bridge.
    QAccessible::UpdateHandler next = nullptr;
    // While an UnannouncedChanges lives over a handler installed after this one (or none): that handler, put back
    // after it.
    std::optional<QAccessible::UpdateHandler> displaced;
    QAccessible::UpdateHandler nextBeforeScopes = nullptr;
};

Telling& telling() {
    static Telling state;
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

bool isUnannounced(QAccessibleEvent* event) {
    const Telling& state = telling();
    if (state.everything > 0) {
        return true;
    }
    const QWidget* widget = eventWidget(event);
    return widget != nullptr &&
           std::any_of(state.subtrees.begin(), state.subtrees.end(), [widget](const QPointer<QWidget>& subtree) {
               return subtree == widget || (!subtree.isNull() && subtree->isAncestorOf(widget));
           });
}

void tellReaders(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    if (const QAccessible::UpdateHandler next = telling().next) {
        next(event);
        return;
    }
    // Qt told a table of its model's change before asking this handler, and its platform bridge ignores the event.
    if (event->type() == QAccessible::TableModelChanged) {
        return;
    }
    // A field's text change, told in characters, which the bridge would tell in code units.
    if (ReaderTextChanges::tell(event)) {
        return;
    }
    // On to the platform bridge, as without a handler.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(tellReaders);
}

void tellReaders(QAccessibleEvent* event) {
    if (!isUnannounced(event)) {
        tellFieldTextInCharacters(event, passOn);
    }
}

} // namespace

bool ScreenReaderTree::reaches(const QWidget* child) {
    return !child->isHidden() && !isHeldBeneathLayer(child);
}

QAccessible::State ScreenReaderTree::state(const QWidget* widget, QAccessible::State stated) {
    QAccessible::State state = stated;
    if (state.disabled && isEnabledToReaders(widget)) {
        state.disabled = false;
    }
    if (!widget->isWindow()) {
        state.invisible = false;
        state.offscreen = false;
    }
    return state;
}

void holdBeneathLayer(QWidget* content, bool held) {
    const bool wasHeld = isHeldBeneathLayer(content);
    if (held) {
        content->setProperty(heldProperty, true);
    }
    {
        const UnannouncedChanges unannounced(content);
        content->setEnabled(!held);
    }
    if (!held) {
        content->setProperty(heldProperty, QVariant());
    }
    if (wasHeld == held || !QAccessible::isActive()) {
        return;
    }
    // One change for readers: the content leaves their tree, or comes back to it.
    QAccessibleEvent shown(content, held ? QAccessible::ObjectHide : QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
    if (content->parentWidget() != nullptr) {
        QAccessibleEvent reorder(content->parentWidget(), QAccessible::ObjectReorder);
        QAccessible::updateAccessibility(&reorder);
    }
}

bool isHeldBeneathLayer(const QWidget* widget) {
    return widget->property(heldProperty).toBool();
}

void ScreenReaderTree::tellReadersOfChanges() {
    const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(tellReaders);
    if (found != tellReaders) {
        telling().next = found;
    }
}

UnannouncedChanges::UnannouncedChanges(QWidget* subtree) : m_everything(subtree == nullptr) {
    Telling& state = telling();
    if (m_everything) {
        ++state.everything;
    } else {
        state.subtrees.emplace_back(subtree);
    }
    if (state.scopes++ == 0) {
        const QAccessible::UpdateHandler found = QAccessible::installUpdateHandler(tellReaders);
        if (found != tellReaders) {
            state.displaced = found;
            state.nextBeforeScopes = state.next;
            state.next = found;
        }
    }
}

UnannouncedChanges::~UnannouncedChanges() {
    Telling& state = telling();
    if (m_everything) {
        --state.everything;
    } else {
        state.subtrees.pop_back();
    }
    if (--state.scopes == 0 && state.displaced) {
        QAccessible::installUpdateHandler(*state.displaced);
        state.next = state.nextBeforeScopes;
        state.displaced.reset();
    }
}
