#pragma once

#include <QAccessible>
#include <QString>

class QObject;

// How an element says who it is, and how a view takes an element out of the tree.
//
// Qt has no identifier role. A plain widget's identifier is its objectName (Qt's own internal names, which start
// with "qt_", are none). A painted part that is no widget answers its identifier through `identifierTextRole`;
// so may a widget's own interface, which then takes precedence over the objectName.
namespace AccessibilityIdentity {

inline constexpr QAccessible::Text identifierTextRole = QAccessible::UserText;

// Empty when the element has none.
QString identifier(QAccessibleInterface* element);

// A hidden object is left out of the tree together with everything below it, visible or not.
void setHidden(QObject* object, bool hidden);
bool isHidden(const QObject* object);

} // namespace AccessibilityIdentity
