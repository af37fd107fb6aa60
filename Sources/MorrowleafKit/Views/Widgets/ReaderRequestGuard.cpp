#include "Views/Widgets/ReaderRequestGuard.h"

#include "Views/Widgets/PlatformReaderBridge.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace {

const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
const QString editableTextInterface = QStringLiteral("org.a11y.atspi.EditableText");

// One of the ranges of a text within a box, as AT-SPI marshals it: the range, its text and a value of no use here.
struct AtSpiBoundedRange {
    int start = 0;
    int end = 0;
    QString content;
    QDBusVariant data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const AtSpiBoundedRange& range) {
    argument.beginStructure();
    argument << range.start << range.end << range.content << range.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, AtSpiBoundedRange& range) {
    argument.beginStructure();
    argument >> range.start >> range.end >> range.content >> range.data;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(AtSpiBoundedRange)

namespace {

// AT-SPI's granularities, in the order it numbers them.
constexpr QAccessible::TextBoundaryType granularities[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                           QAccessible::SentenceBoundary, QAccessible::LineBoundary,
                                                           QAccessible::ParagraphBoundary};

// The element a request is addressed to, where it has text; null for the application, an element gone, or one without.
QAccessibleInterface* textElementOf(const QString& path) {
    QAccessibleInterface* element = PlatformReaderBridge::elementAt(path);
    return element != nullptr && element->textInterface() != nullptr ? element : nullptr;
}

// Where AT-SPI's coordinates of a kind start, on the screen: the screen's, the element's window's or its parent's.
QPoint originOf(QAccessibleInterface* element, uint coordinates) {
    if (coordinates == 1) {
        const QWindow* window = element->window();
        return window != nullptr ? window->mapToGlobal(QPoint(0, 0)) : QPoint();
    }
    if (coordinates == 2) {
        const QAccessibleInterface* parent = element->parent();
        return parent != nullptr ? parent->rect().topLeft() : QPoint();
    }
    return {};
}

// The box of the characters from `start` up to `end` (in screen coordinates), those of them the text holds: a range
// past the text has no box there, and is never walked.
QRect extentsOf(QAccessibleTextInterface* text, int start, int end) {
    const int count = std::max(0, text->characterCount());
    QRect box;
    for (int offset = std::clamp(start, 0, count), last = std::clamp(end, 0, count); offset < last; ++offset) {
        box |= text->characterRect(offset);
    }
    return box;
}

// Whether a glyph from `low` to `high` on one axis counts as within the box's `from` to `to` there, by AT-SPI's clip
// type: none keeps what the box touches, min leaves out what it cuts at its start, max at its end, both either.
bool isWithin(int low, int high, int from, int to, uint clip) {
    const bool cutAtStart = clip == 1 || clip == 3;
    const bool cutAtEnd = clip == 2 || clip == 3;
    return high > from && low < to && !(cutAtStart && low < from) && !(cutAtEnd && high > to);
}

// The ranges of a text whose characters lie within a box (in screen coordinates), by the clip types of both axes.
QList<AtSpiBoundedRange> rangesWithin(QAccessibleTextInterface* text, const QRect& box, uint clipX, uint clipY) {
    QList<AtSpiBoundedRange> ranges;
    const int count = text->characterCount();
    for (int offset = 0; offset < count; ++offset) {
        const QRect glyph = text->characterRect(offset);
        if (glyph.isEmpty() || !isWithin(glyph.left(), glyph.right() + 1, box.left(), box.right() + 1, clipX) ||
            !isWithin(glyph.top(), glyph.bottom() + 1, box.top(), box.bottom() + 1, clipY)) {
            continue;
        }
        if (!ranges.isEmpty() && ranges.last().end == offset) {
            ranges.last().end = offset + 1;
        } else {
            ranges.append({offset, offset + 1, {}, {}});
        }
    }
    for (AtSpiBoundedRange& range : ranges) {
        range.content = text->text(range.start, range.end);
        range.data = QDBusVariant(QVariant(QString()));
    }
    return ranges;
}

// The whole characters of `text` within its first `length` bytes of UTF-8, as AT-SPI counts an insertion's length; all
// of it for a length that covers it or none at all.
QString withinBytes(const QString& text, int length) {
    const QByteArray bytes = text.toUtf8();
    if (length < 0 || length >= bytes.size()) {
        return text;
    }
    // Back from a cut inside a character to where that character begins.
    qsizetype end = length;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80) {
        --end;
    }
    return QString::fromUtf8(bytes.first(end));
}

class ReaderRequestFilter final : public QDBusVirtualObject {
public:
    explicit ReaderRequestFilter(QDBusVirtualObject* bridge) : QDBusVirtualObject(bridge), m_bridge(bridge) {}

    QDBusVirtualObject* bridge() const { return m_bridge; }

    QString introspect(const QString& path) const override {
        return m_bridge.isNull() ? QString() : m_bridge->introspect(path);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (m_bridge.isNull()) {
            return false;
        }
        if (message.type() != QDBusMessage::MethodCallMessage) {
            return m_bridge->handleMessage(message, connection);
        }
        const QList<QVariant> arguments = message.arguments();
        const QString member = message.member();
        if (message.interface() == editableTextInterface && member == QLatin1StringView("InsertText") &&
            arguments.size() == 3) {
            // The bridge would read the length in UTF-16 code units, past the end of a text whose bytes it counts.
            QAccessibleInterface* element = PlatformReaderBridge::elementAt(message.path());
            QAccessibleEditableTextInterface* editable =
                element != nullptr ? element->editableTextInterface() : nullptr;
            if (editable != nullptr) {
                editable->insertText(arguments.at(0).toInt(),
                                     withinBytes(arguments.at(1).toString(), arguments.at(2).toInt()));
            }
            return connection.send(message.createReply(QVariant(editable != nullptr)));
        }
        if (message.interface() != textInterface) {
            return m_bridge->handleMessage(message, connection);
        }
        QAccessibleInterface* element = textElementOf(message.path());
        QAccessibleTextInterface* text = element != nullptr ? element->textInterface() : nullptr;
        if (text != nullptr && member == QLatin1StringView("GetRangeExtents") && arguments.size() == 3) {
            const QRect box = extentsOf(text, arguments.at(0).toInt(), arguments.at(1).toInt());
            const QRect told = box.isEmpty() ? QRect() : box.translated(-originOf(element, arguments.at(2).toUInt()));
            return connection.send(
                message.createReply(QList<QVariant>{told.x(), told.y(), told.width(), told.height()}));
        }
        if (text != nullptr && member == QLatin1StringView("GetCharacterAtOffset") && arguments.size() == 1) {
            const int offset = arguments.at(0).toInt();
            // Nothing, as AT-SPI answers, at an offset that holds no character.
            const QList<uint> characters = offset >= 0 && offset < text->characterCount()
                                               ? text->text(offset, offset + 1).toUcs4()
                                               : QList<uint>();
            const int character = characters.isEmpty() ? 0 : static_cast<int>(characters.first());
            return connection.send(message.createReply(QVariant(character)));
        }
        if (text != nullptr && member == QLatin1StringView("GetStringAtOffset") && arguments.size() == 2) {
            const uint granularity = arguments.at(1).toUInt();
            int start = -1;
            int end = -1;
            QString found;
            if (granularity < std::size(granularities)) {
                found = text->textAtOffset(arguments.at(0).toInt(), granularities[granularity], &start, &end);
            }
            return connection.send(message.createReply(QList<QVariant>{found, start, end}));
        }
        if (text != nullptr && member == QLatin1StringView("GetBoundedRanges") && arguments.size() == 7) {
            const QPoint origin = originOf(element, arguments.at(4).toUInt());
            const QRect box(arguments.at(0).toInt(), arguments.at(1).toInt(), arguments.at(2).toInt(),
                            arguments.at(3).toInt());
            return connection.send(message.createReply(QVariant::fromValue(
                rangesWithin(text, box.translated(origin), arguments.at(5).toUInt(), arguments.at(6).toUInt()))));
        }
        return m_bridge->handleMessage(message, connection);
    }

private:
    QPointer<QDBusVirtualObject> m_bridge;
};

} // namespace

void ReaderRequestGuard::stand() {
    std::optional<QDBusConnection> bridge = PlatformReaderBridge::connection();
    if (!bridge) {
        return;
    }
    QDBusConnection& connection = *bridge;
    const QString& elementsPath = PlatformReaderBridge::elementsPath();
    auto* registered = qobject_cast<QDBusVirtualObject*>(connection.objectRegisteredAt(elementsPath));
    if (registered == nullptr || dynamic_cast<ReaderRequestFilter*>(registered) != nullptr) {
        return;
    }
    static const bool typesKnown = [] {
        qDBusRegisterMetaType<AtSpiBoundedRange>();
        qDBusRegisterMetaType<QList<AtSpiBoundedRange>>();
        return true;
    }();
    (void)typesKnown;
    // The guard lives as long as what it guards.
    auto* guard = new ReaderRequestFilter(registered);
    connection.unregisterObject(elementsPath);
    if (!connection.registerVirtualObject(elementsPath, guard, QDBusConnection::SubPath)) {
        // Back to the bridge alone rather than to no answer at all.
        delete guard;
        connection.registerVirtualObject(elementsPath, registered, QDBusConnection::SubPath);
    }
}
