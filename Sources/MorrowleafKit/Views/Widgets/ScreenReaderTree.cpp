#include "Views/Widgets/ScreenReaderTree.h"

#include <QAccessible>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <algorithm>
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

// What is not told while an UnannouncedChanges lives: changes inside these subtrees, or every change.
struct Unannounced {
    std::vector<QPointer<QWidget>> subtrees;
    int everything = 0;
    int scopes = 0;
    QAccessible::UpdateHandler previousHandler = nullptr;
};

Unannounced& unannounced() {
    static Unannounced state;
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
    const Unannounced& state = unannounced();
    if (state.everything > 0) {
        return true;
    }
    const QWidget* widget = eventWidget(event);
    return widget != nullptr &&
           std::any_of(state.subtrees.begin(), state.subtrees.end(), [widget](const QPointer<QWidget>& subtree) {
               return subtree == widget || (!subtree.isNull() && subtree->isAncestorOf(widget));
           });
}

void passUnlessUnannounced(QAccessibleEvent* event) {
    if (isUnannounced(event)) {
        return;
    }
    const Unannounced& state = unannounced();
    if (state.previousHandler != nullptr) {
        state.previousHandler(event);
        return;
    }
    // Qt told a table of its model's change before asking this handler, and its platform bridge ignores the event.
    if (event->type() == QAccessible::TableModelChanged) {
        return;
    }
    // On to the platform bridge, as without a handler.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(passUnlessUnannounced);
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

UnannouncedChanges::UnannouncedChanges(QWidget* subtree) : m_everything(subtree == nullptr) {
    Unannounced& state = unannounced();
    if (m_everything) {
        ++state.everything;
    } else {
        state.subtrees.emplace_back(subtree);
    }
    if (state.scopes++ == 0) {
        state.previousHandler = QAccessible::installUpdateHandler(passUnlessUnannounced);
    }
}

UnannouncedChanges::~UnannouncedChanges() {
    Unannounced& state = unannounced();
    if (m_everything) {
        --state.everything;
    } else {
        state.subtrees.pop_back();
    }
    if (--state.scopes == 0) {
        QAccessible::installUpdateHandler(state.previousHandler);
        state.previousHandler = nullptr;
    }
}
