/*
 * Turns the accessibility events of a text field from UTF-16 offsets into character offsets and
 * puts text changes on the bus as signals. An event passes through inCharacters first, which
 * builds a new event with converted places and hands it to its callback; tell, reached from that
 * callback, then sends insertions, removals and updates itself. tell converts no position, so an
 * event given to it directly must already count in characters. Between calls the only state is one
 * held removal, shared by all fields, which joins a surrogate pair removed in two steps.
 */
#include "Views/Readers/ReaderTextChanges.h"

#include "Views/Readers/AccessibleFieldText.h"
#include "Views/Readers/CharacterIndex.h"
#include "Views/Readers/PlatformReaderBridge.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <functional>
#include <optional>

namespace {

// AT-SPI's object event of a text change: its kind, place and length in characters, the text, and the application
// that sends it (the bus name and the path of its root element).
QDBusMessage textChanged(const QDBusConnection& connection, const QString& path, const QString& kind, int position,
                         const QString& text) {
    QDBusMessage signal =
        QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("TextChanged"));
    QDBusArgument application;
    application.beginStructure();
    application << connection.baseService() << QDBusObjectPath(PlatformReaderBridge::applicationPath());
    application.endStructure();
    // The length is counted from the text itself, so it is in the same unit as the position: one
    // emoji gives 1, though its QString has size 2.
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
    std::optional<QDBusConnection> connection =
        QAccessible::isActive() ? PlatformReaderBridge::connection() : std::nullopt;
    // False makes passOn hand the event to the platform bridge instead.
    if (!connection) {
        return false;
    }
    const QString path = PlatformReaderBridge::pathOf(element);
    // Empty text sends nothing, so an update that removed nothing goes out as an insertion alone.
    const auto send = [&](const QString& kind, int position, const QString& text) {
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
        // Both signals carry the same place, and the removal has to go first: replacing "abc" with
        // "xy" at 4 is a delete of 3 at 4, then an insert of 2 at 4.
        send(QStringLiteral("delete"), update->changePosition(), update->textRemoved());
        send(QStringLiteral("insert"), update->changePosition(), update->textInserted());
    }
    // True even if the text was empty and nothing was sent: the event is dealt with, and passOn
    // must not give it to the bridge as well.
    return true;
}

namespace {

// A removal of half a surrogate pair, held until Qt removes the other half.
struct HeldRemoval {
    // Becomes null when the field is destroyed, so a new object at the same address can't match an
    // old half.
    QPointer<QObject> object;
    // Where the held text began, in UTF-16 code units, to compare with Qt's own positions before
    // any conversion.
    int unit = 0;
    QString text;
};

HeldRemoval& heldRemoval() {
    static HeldRemoval held;
    return held;
}

// Looks at the outer ends only: a whole pair starts with its high half and ends with its low one,
// so it doesn't count as split.
bool splitsPair(const QString& text) {
    return !text.isEmpty() && (text.front().isLowSurrogate() || text.back().isHighSurrogate());
}

// The default case of the switch in inCharacters relies on this list: a type added here without a
// case of its own would be cast to a caret event there.
bool isTextEvent(QAccessible::Event type) {
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated ||
           type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged;
}

} // namespace

void ReaderTextChanges::inCharacters(QAccessibleEvent* event, const std::function<void(QAccessibleEvent*)>& tell) {
    HeldRemoval& held = heldRemoval();
    QObject* object = event->object();
    if (object == nullptr || !isTextEvent(event->type())) {
        // Halves are joined only when their removals come one straight after the other; any event
        // between them drops the held one.
        held = {};
        tell(event);
        return;
    }
    // A spin box edits its value in a line edit of its own, which readers know only as the spin box.
    QObject* speaker = object;
    if (qobject_cast<QLineEdit*>(object) != nullptr && qobject_cast<QAbstractSpinBox*>(object->parent()) != nullptr) {
        speaker = object->parent();
    }
    const auto* field = dynamic_cast<const AccessibleFieldText*>(QAccessible::queryAccessibleInterface(speaker));
    if (field == nullptr) {
        held = {};
        tell(event);
        return;
    }
    // Qt tells a change either side of making it: what comes before its place stays as it was.
    const CharacterIndex& characters = field->characters();
    // The clamp keeps a place within the text as the field has it now, which may already be
    // shorter or not yet longer than the change implies.
    const auto at = [&characters](int unit) {
        return characters.characterAt(std::clamp(unit, 0, static_cast<int>(characters.text().size())));
    };
    const auto length = [](const QString& text) { return CharacterIndex(text).count(); };
    switch (event->type()) {
    case QAccessible::TextRemoved: {
        const auto* removal = static_cast<const QAccessibleTextRemoveEvent*>(event);
        int unit = removal->changePosition();
        QString removed = removal->textRemoved();
        // With a pair at units 4 and 5, the low half may go first (held at 5, then a removal at 4,
        // and 4 + 1 = 5), so the held text goes after the new. If the high half goes first, both
        // removals are at 4 and the held text goes before. Either way the joined text starts at
        // `unit`.
        if (held.object == object && unit + removed.size() == held.unit) {
            removed += held.text;
        } else if (held.object == object && unit == held.unit) {
            removed.prepend(held.text);
        }
        held = {};
        // Joined text that still ends in half a pair is held again from its new start, and nothing
        // is told yet.
        if (splitsPair(removed)) {
            held = {object, unit, removed};
            return;
        }
        // The new event lives on the stack, so `tell` must be done with it before returning.
        QAccessibleTextRemoveEvent told(speaker, at(unit), removed);
        told.setCursorPosition(at(unit));
        tell(&told);
        return;
    }
    case QAccessible::TextInserted: {
        held = {};
        const auto* insertion = static_cast<const QAccessibleTextInsertEvent*>(event);
        const int character = at(insertion->changePosition());
        QAccessibleTextInsertEvent told(speaker, character, insertion->textInserted());
        // The caret goes after the new text, measured from that text alone, so it doesn't matter
        // whether the field holds it yet: an emoji and a letter inserted at character 2 put it at
        // 4.
        told.setCursorPosition(character + length(insertion->textInserted()));
        tell(&told);
        return;
    }
    case QAccessible::TextUpdated: {
        held = {};
        const auto* update = static_cast<const QAccessibleTextUpdateEvent*>(event);
        const int character = at(update->changePosition());
        QAccessibleTextUpdateEvent told(speaker, character, update->textRemoved(), update->textInserted());
        told.setCursorPosition(character + length(update->textInserted()));
        tell(&told);
        return;
    }
    case QAccessible::TextSelectionChanged: {
        held = {};
        const auto* selection = static_cast<const QAccessibleTextSelectionEvent*>(event);
        // No selection is -1 to -1.
        const auto end = [&](int unit) { return unit < 0 ? -1 : at(unit); };
        // A negative end has to bypass `at`, whose clamp would turn -1 into 0, a place at the
        // start of the text.
        QAccessibleTextSelectionEvent told(speaker, end(selection->selectionStart()), end(selection->selectionEnd()));
        told.setCursorPosition(at(selection->cursorPosition()));
        tell(&told);
        return;
    }
    // Only TextCaretMoved gets here, since isTextEvent let through just the five types, which
    // makes the cast valid.
    default: {
        held = {};
        const auto* caret = static_cast<const QAccessibleTextCursorEvent*>(event);
        QAccessibleTextCursorEvent told(speaker, at(caret->cursorPosition()));
        tell(&told);
        return;
    }
    }
}
