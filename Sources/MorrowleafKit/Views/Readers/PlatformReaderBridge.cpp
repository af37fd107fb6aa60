/*
 * Finds the AT-SPI bridge Qt is running and converts between accessible elements and the object
 * paths that name them. pathOf writes an element's id after elementsPath, and elementAt reads it
 * back and looks the element up.
 */
#include "Views/Readers/PlatformReaderBridge.h"

#include <QStringView>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qspiaccessiblebridge_p.h>
#include <qpa/qplatformintegration.h>

std::optional<QDBusConnection> PlatformReaderBridge::connection() {
    // The platform's own bridge, where it has one: asking the bridge class for its instance would make one.
    const QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
    // The cast gives null both for no accessibility object and for one of another class, so one
    // test covers the two.
    auto* bridge = platform != nullptr ? dynamic_cast<QSpiAccessibleBridge*>(platform->accessibility()) : nullptr;
    if (bridge == nullptr) {
        return std::nullopt;
    }
    QDBusConnection connection = bridge->dBusConnection();
    if (!connection.isConnected()) {
        return std::nullopt;
    }
    return connection;
}

const QString& PlatformReaderBridge::elementsPath() {
    static const QString path = QStringLiteral("/org/a11y/atspi/accessible");
    return path;
}

const QString& PlatformReaderBridge::applicationPath() {
    static const QString path = elementsPath() + QStringLiteral("/root");
    return path;
}

QString PlatformReaderBridge::pathOf(QAccessibleInterface* element) {
    return elementsPath() + QLatin1Char('/') + QString::number(QAccessible::uniqueId(element));
}

QAccessibleInterface* PlatformReaderBridge::elementAt(const QString& path) {
    const QString& elements = elementsPath();
    // The size is tested before the character is read, and the slash turns away a longer name that
    // merely begins the same.
    if (!path.startsWith(elements) || path.size() <= elements.size() || path.at(elements.size()) != QLatin1Char('/')) {
        return nullptr;
    }
    bool isId = false;
    // The conversion fails on an empty rest and on a word, so the application's root gives null
    // here.
    const QAccessible::Id id = QStringView(path).mid(elements.size() + 1).toUInt(&isId);
    QAccessibleInterface* element = isId ? QAccessible::accessibleInterface(id) : nullptr;
    return element != nullptr && element->isValid() ? element : nullptr;
}
