#pragma once

#include <QAccessible>
#include <QString>

class QObject;

// How an element says who it is, and how a view takes an element out of the tree.
//
// Every reader, this process's walk and a screen reader through Qt's platform bridge alike, reads the same channels:
// the label is the Name text, the help and any value no state expresses are the Description text, the value is
// also the Value text, and a hidden element is no child of its parent's interface.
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

// The Description text of an element with a value and a help text: Qt's bridge sends no Value text, so a value a
// reader must hear travels in front of the help. Either may be empty.
QString description(const QString& value, const QString& help);
// The help text within a description made by `description` from the same value.
QString help(const QString& description, const QString& value);

} // namespace AccessibilityIdentity
