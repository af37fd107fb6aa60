#include "Views/Readers/ReaderRequestGuard.h"

#include "Views/Readers/AccessibleFieldText.h"
#include "Views/Readers/PlatformReaderBridge.h"
#include "Views/Readers/ReaderMethods.h"

#include <QAccessible>
#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QLatin1StringView>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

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

// The boxes of the characters from `start` up to `end` (in screen coordinates), those of them the text holds: a range
// past the text has no box there, and is never walked. A field's come from its placement in one go; another text's
// one by one.
std::vector<QRect> boxesOf(QAccessibleInterface* element, int start, int end) {
    QAccessibleTextInterface* text = element->textInterface();
    const int count = std::max(0, text->characterCount());
    const int from = std::clamp(start, 0, count);
    const int to = std::clamp(end, from, count);
    if (const auto* field = dynamic_cast<const AccessibleFieldText*>(element)) {
        return field->characterRects(from, to);
    }
    std::vector<QRect> boxes;
    boxes.reserve(static_cast<std::size_t>(to - from));
    for (int offset = from; offset < to; ++offset) {
        boxes.push_back(text->characterRect(offset));
    }
    return boxes;
}

// A box a client gives, with its edges past the int limits where they lie there.
struct ClientBox {
    qint64 left = 0;
    qint64 top = 0;
    qint64 right = 0;
    qint64 bottom = 0;
};

// Whether a glyph from `low` to `high` on one axis counts as within the box's `from` to `to` there, by AT-SPI's clip
// type: none keeps what the box touches, min leaves out what it cuts at its start, max at its end, both either.
bool isWithin(qint64 low, qint64 high, qint64 from, qint64 to, uint clip) {
    const bool cutAtStart = clip == 1 || clip == 3;
    const bool cutAtEnd = clip == 2 || clip == 3;
    return high > from && low < to && !(cutAtStart && low < from) && !(cutAtEnd && high > to);
}

// The ranges of a text whose characters lie within a box (in screen coordinates), by the clip types of both axes.
QList<AtSpiBoundedRange> rangesWithin(QAccessibleInterface* element, const ClientBox& box, uint clipX, uint clipY) {
    QList<AtSpiBoundedRange> ranges;
    QAccessibleTextInterface* text = element->textInterface();
    const std::vector<QRect> glyphs = boxesOf(element, 0, text->characterCount());
    for (int offset = 0; offset < static_cast<int>(glyphs.size()); ++offset) {
        const QRect& glyph = glyphs[static_cast<std::size_t>(offset)];
        if (glyph.isEmpty() ||
            !isWithin(glyph.left(), qint64(glyph.left()) + glyph.width(), box.left, box.right, clipX) ||
            !isWithin(glyph.top(), qint64(glyph.top()) + glyph.height(), box.top, box.bottom, clipY)) {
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

// What a request is addressed to: the application (the root), an element, or nothing the bridge serves.
struct Addressee {
    bool isApplication = false;
    QAccessibleInterface* element = nullptr;
};

std::optional<Addressee> addresseeOf(const QString& path) {
    if (path == PlatformReaderBridge::applicationPath()) {
        return Addressee{true, nullptr};
    }
    QAccessibleInterface* element = PlatformReaderBridge::elementAt(path);
    if (element == nullptr) {
        return std::nullopt;
    }
    return Addressee{false, element};
}

// Whether the bridge serves an interface there, as it lists them to a client that introspects the path.
bool serves(const Addressee& to, ReaderMethods::Served served) {
    using ReaderMethods::Served;
    QAccessibleInterface* element = to.element;
    switch (served) {
    case Served::everywhere:
        return true;
    case Served::application:
        return to.isApplication;
    case Served::element:
        return element != nullptr;
    case Served::text:
        return element != nullptr && element->textInterface() != nullptr;
    case Served::editableText:
        return element != nullptr && element->editableTextInterface() != nullptr;
    case Served::value:
        return element != nullptr && element->valueInterface() != nullptr;
    case Served::table:
        return element != nullptr && element->tableInterface() != nullptr;
    }
    return false;
}

// Why a property request is refused; nothing where the bridge may answer it: the interface it names is served there,
// the property is one of it, and a value set is of the property's type (a client's text is no number).
std::optional<std::pair<QDBusError::ErrorType, QString>>
propertyRefusal(const QString& member, const QList<QVariant>& arguments, const Addressee& to) {
    const QString interface = arguments.at(0).toString();
    const ReaderMethods::Served* served = ReaderMethods::servedBy(interface);
    if (served == nullptr || !serves(to, *served) || interface.startsWith(QLatin1StringView("org.freedesktop."))) {
        return std::pair(QDBusError::UnknownInterface, QStringLiteral("No such interface here: ") + interface);
    }
    const QString name = arguments.at(1).toString();
    const ReaderMethods::Property* property = ReaderMethods::property(interface, name);
    if (property == nullptr) {
        return std::pair(QDBusError::UnknownProperty, QStringLiteral("No such property: ") + name);
    }
    if (member == QLatin1StringView("Set")) {
        if (!property->writable) {
            return std::pair(QDBusError::PropertyReadOnly, QStringLiteral("Read-only: ") + name);
        }
        const QVariant value = arguments.at(2).value<QDBusVariant>().variant();
        const QMetaType::Type type = property->type == QLatin1StringView("d") ? QMetaType::Double : QMetaType::Int;
        if (value.metaType().id() != type) {
            return std::pair(QDBusError::InvalidArgs, QStringLiteral("Wrong type for ") + name);
        }
    }
    return std::nullopt;
}

// AT-SPI's reference to no element.
QVariant noElement(const QDBusConnection& connection) {
    QDBusArgument reference;
    reference.beginStructure();
    reference << connection.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/null"));
    reference.endStructure();
    return QVariant::fromValue(reference);
}

// Qt 6.4's table adaptor walks to a cell it never checks: a row, column or cell index outside the table ends the
// program. Needed until a Qt release tried here answers such a cell itself. The answer of nothing for such a cell, as
// AT-SPI's types give it; nothing where the cell is inside, or the method names no cell.
std::optional<QList<QVariant>> outsideTable(const QString& member, const QList<QVariant>& arguments,
                                            QAccessibleTableInterface* table, const QDBusConnection& connection) {
    const qint64 rows = table->rowCount();
    const qint64 columns = table->columnCount();
    const auto within = [](qint64 value, qint64 bound) { return value >= 0 && value < bound; };
    const QStringView name(member);
    const bool byCell = name == u"GetAccessibleAt" || name == u"GetIndexAt" || name == u"GetRowExtentAt" ||
                        name == u"GetColumnExtentAt" || name == u"IsSelected";
    const bool byRow = name == u"GetRowDescription" || name == u"GetRowHeader" || name == u"IsRowSelected" ||
                       name == u"AddRowSelection" || name == u"RemoveRowSelection";
    const bool byColumn = name == u"GetColumnDescription" || name == u"GetColumnHeader" ||
                          name == u"IsColumnSelected" || name == u"AddColumnSelection" ||
                          name == u"RemoveColumnSelection";
    const bool byIndex =
        name == u"GetRowAtIndex" || name == u"GetColumnAtIndex" || name == u"GetRowColumnExtentsAtIndex";
    const qint64 first = arguments.isEmpty() ? 0 : arguments.at(0).toInt();
    bool inside = true;
    if (byCell) {
        inside = within(first, rows) && within(arguments.at(1).toInt(), columns);
    } else if (byRow) {
        inside = within(first, rows);
    } else if (byColumn) {
        inside = within(first, columns);
    } else if (byIndex) {
        inside = within(first, rows * columns);
    }
    if (inside) {
        return std::nullopt;
    }
    if (name == u"GetAccessibleAt" || name == u"GetRowHeader" || name == u"GetColumnHeader") {
        return QList<QVariant>{noElement(connection)};
    }
    if (name == u"GetRowDescription" || name == u"GetColumnDescription") {
        return QList<QVariant>{QString()};
    }
    if (name == u"GetIndexAt" || name == u"GetRowAtIndex" || name == u"GetColumnAtIndex") {
        return QList<QVariant>{-1};
    }
    if (name == u"GetRowExtentAt" || name == u"GetColumnExtentAt") {
        return QList<QVariant>{0};
    }
    if (name == u"GetRowColumnExtentsAtIndex") {
        return QList<QVariant>{false, -1, -1, 0, 0, false};
    }
    return QList<QVariant>{false};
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
        const auto refuse = [&](QDBusError::ErrorType error, const QString& why) {
            return connection.send(message.createErrorReply(error, why));
        };
        // Qt 6.4's adaptor reads each argument as the type it expects without looking: too few end the program,
        // another type is read as that one (a number typed as text). Only a method the bridge serves, with AT-SPI's
        // signature, at a path where it serves that interface, reaches it. Needed with any Qt release not tried here.
        const QString interface = message.interface();
        const QString member = message.member();
        const ReaderMethods::Method* method = ReaderMethods::find(interface, member);
        if (method == nullptr) {
            return refuse(QDBusError::UnknownMethod,
                          QStringLiteral("No such method: ") + interface + QLatin1Char('.') + member);
        }
        if (message.signature() != method->signature) {
            return refuse(QDBusError::InvalidArgs, member + QStringLiteral(" takes (") + method->signature +
                                                       QStringLiteral("), not (") + message.signature() +
                                                       QLatin1Char(')'));
        }
        const std::optional<Addressee> to = addresseeOf(message.path());
        // An element gone: what it answered for itself goes on being answered there (defunct), nothing else.
        if (!to ? method->served != ReaderMethods::Served::everywhere : !serves(*to, method->served)) {
            return refuse(QDBusError::UnknownInterface,
                          QStringLiteral("No ") + interface + QStringLiteral(" at ") + message.path());
        }
        const QList<QVariant> arguments = message.arguments();
        if (interface == QLatin1StringView("org.freedesktop.DBus.Properties")) {
            const auto refusal = propertyRefusal(member, arguments, to.value_or(Addressee{}));
            if (refusal) {
                return refuse(refusal->first, refusal->second);
            }
            return m_bridge->handleMessage(message, connection);
        }
        QAccessibleInterface* element = to ? to->element : nullptr;
        if (interface == QLatin1StringView("org.a11y.atspi.Table")) {
            const std::optional<QList<QVariant>> nothing =
                outsideTable(member, arguments, element->tableInterface(), connection);
            return nothing ? connection.send(message.createReply(*nothing))
                           : m_bridge->handleMessage(message, connection);
        }
        if (interface == editableTextInterface && member == QLatin1StringView("InsertText")) {
            // Qt 6.4 reads the length in UTF-16 code units, past the end of a text whose bytes it counts. Needed until
            // a Qt release tried here counts bytes.
            QAccessibleEditableTextInterface* editable = element->editableTextInterface();
            editable->insertText(arguments.at(0).toInt(),
                                 withinBytes(arguments.at(1).toString(), arguments.at(2).toInt()));
            return connection.send(message.createReply(QVariant(true)));
        }
        if (interface != textInterface) {
            return m_bridge->handleMessage(message, connection);
        }
        QAccessibleTextInterface* text = element->textInterface();
        if (member == QLatin1StringView("GetRangeExtents")) {
            // Qt 6.4 unites the box of every offset from the start to the end a client names, its end included, one by
            // one: minutes for a range that ends at the int limit. Needed until a Qt release tried here bounds it.
            QRect box;
            for (const QRect& glyph : boxesOf(element, arguments.at(0).toInt(), arguments.at(1).toInt())) {
                box |= glyph;
            }
            const QRect told = box.isEmpty() ? QRect() : box.translated(-originOf(element, arguments.at(2).toUInt()));
            return connection.send(
                message.createReply(QList<QVariant>{told.x(), told.y(), told.width(), told.height()}));
        }
        if (member == QLatin1StringView("GetCharacterAtOffset")) {
            // Qt 6.4 answers with the first byte of the character's UTF-8, sign-extended. Qt 6.8 (Debian 13) answers it
            // itself: this answer goes with Qt 6.4.
            const int offset = arguments.at(0).toInt();
            // Nothing, as AT-SPI answers, at an offset that holds no character.
            const QList<uint> characters = offset >= 0 && offset < text->characterCount()
                                               ? text->text(offset, offset + 1).toUcs4()
                                               : QList<uint>();
            const int character = characters.isEmpty() ? 0 : static_cast<int>(characters.first());
            return connection.send(message.createReply(QVariant(character)));
        }
        if (member == QLatin1StringView("GetStringAtOffset")) {
            // Qt 6.4 does not serve it at all. Qt 6.8 (Debian 13) answers it itself: this answer goes with Qt 6.4.
            const uint granularity = arguments.at(1).toUInt();
            int start = -1;
            int end = -1;
            QString found;
            if (granularity < std::size(granularities)) {
                found = text->textAtOffset(arguments.at(0).toInt(), granularities[granularity], &start, &end);
            }
            return connection.send(message.createReply(QList<QVariant>{found, start, end}));
        }
        if (member == QLatin1StringView("GetBoundedRanges")) {
            // Qt 6.4 never answers it, which holds the client until its call times out. Needed until a Qt release
            // tried here answers it. The box's edges are reckoned past the int limits, where a client may put them.
            const QPoint origin = originOf(element, arguments.at(4).toUInt());
            ClientBox box;
            box.left = qint64(arguments.at(0).toInt()) + origin.x();
            box.top = qint64(arguments.at(1).toInt()) + origin.y();
            box.right = box.left + arguments.at(2).toInt();
            box.bottom = box.top + arguments.at(3).toInt();
            return connection.send(message.createReply(
                QVariant::fromValue(rangesWithin(element, box, arguments.at(5).toUInt(), arguments.at(6).toUInt()))));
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
