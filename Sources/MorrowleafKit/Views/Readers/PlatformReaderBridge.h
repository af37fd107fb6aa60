#pragma once

#include <QAccessible>
#include <QDBusConnection>
#include <QString>
#include <optional>

// Where Qt's platform bridge serves Linux readers over AT-SPI: its connection to their bus, and the path of each
// element it serves, one per element, named by the element's id.
namespace PlatformReaderBridge {

// The bridge's connection to the readers' bus; none where no bridge serves (the offscreen platform, no accessibility
// bus) or it is not connected yet. Asking for it never makes a bridge.
std::optional<QDBusConnection> connection();

// The path under which the bridge serves every element.
const QString& elementsPath();
// The path of the application's root element, which the bridge serves itself.
const QString& applicationPath();
// The path of an element as the bridge names it.
QString pathOf(QAccessibleInterface* element);
// The element a path names; null for the application, an element gone, or a path of no element.
QAccessibleInterface* elementAt(const QString& path);

} // namespace PlatformReaderBridge
