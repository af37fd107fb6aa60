#pragma once

#include <QAccessible>
#include <QString>

class QObject;

// How an element says who it is, and how a view takes an element out of the tree.
//
// Every reader, this process's walk and a screen reader through Qt's platform bridge alike, reads the same channels:
// the label is the Name text, the value the Value text, the help the Help text (a widget's tooltip), and a hidden
// element is no child of its parent's interface. The Description text is what a screen reader hears beside the name
// (`description`); this process's walk reads the help alone, from the Help text.
//
// Qt has no identifier role. A plain widget's identifier is its objectName (Qt's own internal names, which start
// with "qt_", are none). A painted part that is no widget answers its identifier through `identifierTextRole`;
// so may a widget's own interface, which then takes precedence over the objectName.
namespace AccessibilityIdentity {

inline constexpr QAccessible::Text identifierTextRole = QAccessible::UserText;

// Empty when the element has none.
QString identifier(QAccessibleInterface* element);

// A hidden object is left out of the tree together with everything below it, visible or not: the interfaces of its
// parent (ours) ask isHidden and list it as no child. A change is announced as the object hiding or showing.
void setHidden(QObject* object, bool hidden);
bool isHidden(const QObject* object);

// The Description text: Qt's bridge sends neither the Value nor the Help text, so a value a reader must hear, the
// help and what the element tells a reader besides (a day's records, a dialog's message) travel together, in that
// order. Any may be empty. A part that repeats the element's name is left out: readers speak the description after
// the name, and a radio button's twice.
QString description(const QString& name, const QString& value, const QString& help,
                    const QString& readerDescription = {});

} // namespace AccessibilityIdentity
