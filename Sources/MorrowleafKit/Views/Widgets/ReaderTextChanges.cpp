/*
 * Sends a field's text changes to readers as D-Bus signals counted in characters. Every check in
 * tell comes before the first send, so a false result means nothing went out and the caller can
 * still pass the event on. Past the checks, the event's type decides between an insert, a delete,
 * or both, and textChanged builds each message.
 */
#include "Views/Widgets/ReaderTextChanges.h"

#include "Views/Widgets/AccessibleFieldText.h"
#include "Views/Widgets/CharacterIndex.h"
#include "Views/Widgets/PlatformReaderBridge.h"

#include <QAccessible>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace {

// AT-SPI's object event of a text change: its kind, place and length in characters, the text, and the application
// that sends it (the bus name and the path of its root element).
QDBusMessage textChanged(const QDBusConnection& connection, const QString& path, const QString& kind, int position,
                         const QString& text) {
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("TextChanged"));
    // The name and the path travel as one D-Bus structure, so both must be written between
    // beginStructure and endStructure.
    QDBusArgument application;
    application.beginStructure();
    application << connection.baseService()
                << QDBusObjectPath(PlatformReaderBridge::elementsPath() + QStringLiteral("/root"));
    application.endStructure();
    // The length is counted from the very text sent, so the two agree: "a" with one emoji is 2
    // here, where QString::size gives 3.
    signal.setArguments({kind, position, CharacterIndex(text).count(), QVariant::fromValue(QDBusVariant(text)),
                         QVariant::fromValue(application)});
    return signal;
}

} // namespace

bool ReaderTextChanges::tell(const QAccessibleEvent* event) {
    const QAccessible::Event type = event->type();
    if (type != QAccessible::TextInserted && type != QAccessible::TextRemoved && type != QAccessible::TextUpdated) {
        return false;
    }
    QAccessibleInterface* element = event->accessibleInterface();
    if (element == nullptr || dynamic_cast<AccessibleFieldText*>(element) == nullptr) {
        return false;
    }
    // The connection is asked for only while accessibility is active; an empty optional from
    // either side ends in false below.
    std::optional<QDBusConnection> connection =
        QAccessible::isActive() ? PlatformReaderBridge::connection() : std::nullopt;
    if (!connection) {
        return false;
    }
    const QString path = PlatformReaderBridge::pathOf(element);
    const auto send = [&](const QString& kind, int position, const QString& text) {
        // An empty side of a change sends nothing: putting "ab" in place of no text at 3 gives one
        // insert and no delete of length 0. The event still counts as told.
        if (!text.isEmpty()) {
            connection->send(textChanged(*connection, path, kind, position, text));
        }
    };
    if (type == QAccessible::TextInserted) {
        const auto* insertion = static_cast<const QAccessibleTextInsertEvent*>(event);
        send(QStringLiteral("insert"), insertion->changePosition(), insertion->textInserted());
    } else if (type == QAccessible::TextRemoved) {
        const auto* removal = static_cast<const QAccessibleTextRemoveEvent*>(event);
        send(QStringLiteral("delete"), removal->changePosition(), removal->textRemoved());
    } else {
        const auto* update = static_cast<const QAccessibleTextUpdateEvent*>(event);
        // Both signals carry the same position, since the insertion starts where the removal left
        // off. Replacing "cat" with "dog" at 4 sends a delete at 4 of length 3, then an insert at
        // 4 of length 3; the other way round, a client would delete the new text.
        send(QStringLiteral("delete"), update->changePosition(), update->textRemoved());
        send(QStringLiteral("insert"), update->changePosition(), update->textInserted());
    }
    return true;
}
