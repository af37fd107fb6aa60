#include "Views/Readers/ScreenReaderTree.h"

#include "Views/Readers/ReaderTextChanges.h"

#include <QAccessible>
#include <QVariant>
#include <QWidget>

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

void tellReaders(QAccessibleEvent* event);

void passOn(QAccessibleEvent* event) {
    if (const QAccessible::UpdateHandler next = UnannouncedChanges::next()) {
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
    if (!UnannouncedChanges::holdsBack(event)) {
        ReaderTextChanges::inCharacters(event, passOn);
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
    UnannouncedChanges::installTeller(tellReaders);
}
