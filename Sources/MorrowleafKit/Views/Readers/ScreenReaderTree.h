#pragma once

#include "Views/Readers/UnannouncedChanges.h"

#include <QAccessible>

class QWidget;

// What of the window Linux screen readers reach, decided here and nowhere else; the views only show, hide and hold.
//
// A reader (Orca 43) keeps each state it reads of an element until an event changes it, and Qt's platform bridge
// announces showing, never visible: an element a reader once read as not visible stays so for as long as the program
// runs, and flat review, which takes only what is showing and visible from the window down, leaves it out with all
// beneath it. So nothing that can be shown later reads as not visible to a reader. A hidden widget (a page hidden in
// place, a row's name while its field edits it) and content held beneath a modal layer leave the readers' tree
// instead: no interface of ours lists them as children. Should a reader read one all the same (the source of an
// event, an element it kept), it reads as shown, as the bridge can say it (showing and visible together), and its
// showing follows when it is shown or hidden.
//
// This process's walk reads the tree as the views have it (AccessibilityStatedReach): a hidden page as hidden, and
// content beneath a layer in place and disabled.
namespace ScreenReaderTree {

// Whether a child widget is an element under its parent to readers: not while it is hidden or held beneath a layer.
bool reaches(const QWidget* child);

// The state readers read of a widget, from the one it states to this process's walk: never invisible (but a window,
// which the bridge lists whether shown or not), and, held beneath a layer, enabled as it was before.
QAccessible::State state(const QWidget* widget, QAccessible::State stated);

// From now on, what Qt tells Linux readers passes here first: held back while an UnannouncedChanges says so, a
// field's text told in characters (ReaderTextChanges), and on to Qt's platform bridge, or to the handler installed
// before (a test's, which reads what the bridge would get). installViewAccessibility calls it.
void tellReadersOfChanges();

} // namespace ScreenReaderTree

// Holds the content beneath a modal layer out of reach while the layer is up (or lets it go): its widgets are disabled
// through `content` alone, without a word to readers of each control, for the flood would hold up their hearing of
// the layer (a reader drops most news while more than fifty changes wait). It leaves the readers' tree, its controls
// keeping the state they had to readers, so that nothing is left to hear again when it comes back: readers hear one
// change, the content leaving their tree or coming back to it.
void holdBeneathLayer(QWidget* content, bool held);
bool isHeldBeneathLayer(const QWidget* widget);
