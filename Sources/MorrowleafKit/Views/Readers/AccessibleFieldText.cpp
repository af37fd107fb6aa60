/*
 * Answers readers' questions about a line edit's text, and their edits of it, in characters, while
 * the field itself counts UTF-16 units. An offset passes through characterOf, then unitOf makes it
 * a position in the field; characterAt leads back. Boxes and hit tests join the layout from
 * placement() with the shift that drawn() works out from the field's caret, and a watcher on the
 * field counts the changes that make this shift stale. Edits that change the text end in type(),
 * which checks nothing itself and relies on its callers for valid offsets and a writable field.
 */
#include "Views/Readers/AccessibleFieldText.h"

#include "Views/Readers/UnannouncedChanges.h"

#include <QEvent>
#include <QLineEdit>
#include <QPoint>
#include <QRectF>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

AccessibleFieldText::AccessibleFieldText(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

// The casts matter: the caller takes the untyped pointer for the interface it asked for, and with
// several base classes each one sits at its own address within the object.
void* AccessibleFieldText::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

// The reference is to the one cached index, which a later call overwrites once the field's text
// has changed, so it must not be held across an edit.
const CharacterIndex& AccessibleFieldText::characters() const {
    const QLineEdit* line = field();
    const QString text = line != nullptr ? line->text() : QString();
    // The field hands out its own text, shared: the same buffer is the same text, and a change is a new buffer.
    const QString& indexed = m_characters.text();
    // The buffer and size settle the usual case without reading the text. Only when they differ
    // are the letters compared, so an equal text in a new buffer keeps its index.
    if ((text.constData() != indexed.constData() || text.size() != indexed.size()) && text != indexed) {
        m_characters = CharacterIndex(text);
    }
    return m_characters;
}

// Guards the text and the places of its characters, which a field that masks its text must not
// give out. The character count, caret and selection are answered without it.
bool AccessibleFieldText::isReadable() const {
    const QLineEdit* line = field();
    return line != nullptr && line->echoMode() == QLineEdit::Normal;
}

bool AccessibleFieldText::isWritable() const {
    const QLineEdit* line = field();
    return line != nullptr && !line->isReadOnly() && line->isEnabled();
}

// The count itself is a valid result, the place after the last character: in a text of five
// characters, 5 and -1 both give 5, while 6 and -3 give -1. A result must not be passed in again,
// since a refusal would then read as the end of the text.
int AccessibleFieldText::characterOf(int offset) const {
    const CharacterIndex& index = characters();
    if (offset == -2) {
        return cursorPosition();
    }
    if (offset == -1) {
        return index.count();
    }
    return offset >= 0 && offset <= index.count() ? offset : -1;
}

QString AccessibleFieldText::text(int startOffset, int endOffset) const {
    const int start = characterOf(startOffset);
    const int end = characterOf(endOffset);
    // An end that was refused is -1, which is less than a valid start, so the last test turns it
    // away too.
    if (!isReadable() || start < 0 || end < start) {
        return {};
    }
    const CharacterIndex& index = characters();
    // mid takes a length in units. In a letter, an emoji of two units and a letter, characters 1
    // to 2 are units 1 to 3, so this is mid(1, 2).
    return index.text().mid(index.unitOf(start), index.unitOf(end) - index.unitOf(start));
}

int AccessibleFieldText::characterCount() const {
    return characters().count();
}

int AccessibleFieldText::cursorPosition() const {
    const QLineEdit* line = field();
    if (line == nullptr) {
        return 0;
    }
    const CharacterIndex& index = characters();
    return index.characterAt(std::clamp(line->cursorPosition(), 0, static_cast<int>(index.text().size())));
}

void AccessibleFieldText::setCursorPosition(int position) {
    const int character = characterOf(position);
    if (QLineEdit* line = field(); line != nullptr && character >= 0) {
        line->setCursorPosition(characters().unitOf(character));
    }
}

int AccessibleFieldText::selectionCount() const {
    const QLineEdit* line = field();
    return line != nullptr && line->hasSelectedText() ? 1 : 0;
}

void AccessibleFieldText::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    // A missing field also counts no selection, so the line is not null below.
    if (selectionIndex != 0 || selectionCount() == 0) {
        return;
    }
    const QLineEdit* line = field();
    const CharacterIndex& index = characters();
    const int size = static_cast<int>(index.text().size());
    // The start is held within the indexed text, and the end between that start and the text's
    // size, so the range is never reversed.
    const int start = std::clamp(line->selectionStart(), 0, size);
    *startOffset = index.characterAt(start);
    *endOffset = index.characterAt(std::clamp(start + line->selectionLength(), start, size));
}

void AccessibleFieldText::setSelection(int selectionIndex, int startOffset, int endOffset) {
    const int start = characterOf(startOffset);
    const int end = characterOf(endOffset);
    QLineEdit* line = field();
    if (selectionIndex != 0 || line == nullptr || start < 0 || end < 0) {
        return;
    }
    const CharacterIndex& index = characters();
    // Equal ends only place the caret, which drops a selection. Otherwise the length carries the
    // direction: in plain letters, 4 to 1 becomes setSelection(4, -3), which selects backwards and
    // leaves the caret at 1.
    if (start == end) {
        line->setCursorPosition(index.unitOf(start));
        return;
    }
    // From start to end, whichever way: the caret at the end.
    line->setSelection(index.unitOf(start), index.unitOf(end) - index.unitOf(start));
}

void AccessibleFieldText::addSelection(int startOffset, int endOffset) {
    // A field holds one selection.
    if (selectionCount() == 0) {
        setSelection(0, startOffset, endOffset);
    }
}

void AccessibleFieldText::removeSelection(int selectionIndex) {
    if (QLineEdit* line = field(); line != nullptr && selectionIndex == 0) {
        line->deselect();
    }
}

QString AccessibleFieldText::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = -1;
    *endOffset = -1;
    // The end of the text counts as within it, so an empty field answers offset 0 with the range 0
    // to 0, not with -1.
    if (characterOf(offset) >= 0) {
        *startOffset = 0;
        *endOffset = characters().count();
    }
    return {};
}

// The common part of the three methods below, which differ only in the read they pass. Both ends
// start at -1, so a refusal leaves no range; otherwise they are in characters, while the text is
// cut in units.
QString AccessibleFieldText::textItem(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                      int* endOffset, const Read& read) const {
    *startOffset = -1;
    *endOffset = -1;
    const int character = characterOf(offset);
    if (!isReadable() || character < 0) {
        return {};
    }
    CharacterIndex::Unit unit = CharacterIndex::Unit::whole;
    switch (boundaryType) {
    case QAccessible::CharBoundary:
        unit = CharacterIndex::Unit::character;
        break;
    case QAccessible::WordBoundary:
        unit = CharacterIndex::Unit::word;
        break;
    case QAccessible::SentenceBoundary:
        unit = CharacterIndex::Unit::sentence;
        break;
    // One line, one paragraph: the whole text.
    case QAccessible::ParagraphBoundary:
    case QAccessible::LineBoundary:
    case QAccessible::NoBoundary:
        break;
    }
    const CharacterIndex& index = characters();
    const CharacterIndex::Range item = read(index, unit, character);
    *startOffset = item.start;
    *endOffset = item.end;
    return index.text().mid(index.unitOf(item.start), index.unitOf(item.end) - index.unitOf(item.start));
}

QString AccessibleFieldText::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                          int* endOffset) const {
    return textItem(offset, boundaryType, startOffset, endOffset,
                    [](const CharacterIndex& index, CharacterIndex::Unit unit, int at) { return index.at(unit, at); });
}

QString AccessibleFieldText::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                              int* endOffset) const {
    return textItem(
        offset, boundaryType, startOffset, endOffset,
        [](const CharacterIndex& index, CharacterIndex::Unit unit, int at) { return index.before(unit, at); });
}

QString AccessibleFieldText::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                                             int* endOffset) const {
    return textItem(
        offset, boundaryType, startOffset, endOffset,
        [](const CharacterIndex& index, CharacterIndex::Unit unit, int at) { return index.after(unit, at); });
}

namespace {

// Counts what changes where a field draws its text: a drawing (which scrolls it to its caret), a new size or font, a
// text or caret changed.
class DrawnPlaceWatcher final : public QObject {
public:
    // The field owns the watcher, so it goes when the field does. It shares the counter and knows
    // nothing of the accessible object, which may be gone by then.
    DrawnPlaceWatcher(QLineEdit* field, std::shared_ptr<quint64> changes)
        : QObject(field), m_changes(std::move(changes)) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textChanged, this, [this] { ++*m_changes; });
        connect(field, &QLineEdit::cursorPositionChanged, this, [this] { ++*m_changes; });
    }

    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Paint:
        case QEvent::Resize:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::ContentsRectChange:
            ++*m_changes;
            break;
        default:
            break;
        }
        // The event is only counted; returning true would keep it from the field.
        return false;
    }

private:
    std::shared_ptr<quint64> m_changes;
};

} // namespace

const CharacterPlacement* AccessibleFieldText::placement() const {
    const QLineEdit* line = field();
    if (line == nullptr) {
        return nullptr;
    }
    const CharacterIndex& index = characters();
    // Buffers are compared, not letters: characters() keeps its index while the text stays equal,
    // so the buffer stays the same too. A rebuild destroys the former layout, and a pointer
    // returned earlier is then no longer valid.
    if (m_placement == nullptr || m_placement->text().constData() != index.text().constData() ||
        m_placement->text().size() != index.text().size() || m_placement->font() != line->font()) {
        m_placement = std::make_unique<CharacterPlacement>(index.text(), line->font());
    }
    return m_placement.get();
}

// Needs a field: callers come here only after placement() has returned a layout, which it does not
// do without one.
AccessibleFieldText::Drawn AccessibleFieldText::drawn() const {
    QLineEdit* line = field();
    // The watcher is null before the first call and after its field has gone, and has another
    // parent when field() names a new line edit. The remembered place is dropped with it, as the
    // counter says nothing of a different field.
    if (m_watcher.isNull() || m_watcher->parent() != line) {
        delete m_watcher.data();
        m_watcher = new DrawnPlaceWatcher(line, m_changes);
        m_drawn.reset();
    }
    if (m_drawn && m_drawn->first == *m_changes) {
        return m_drawn->second;
    }
    // The field says where its caret is (to input methods); the caret stands in the middle of that rectangle.
    const QRectF caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    // The one known point gives the shift for the whole line. A caret drawn at 57 that the layout
    // puts at 50 gives 7; in a scrolled field, one drawn at 90 and laid out at 250 gives -160.
    const Drawn found{caret.center().x() - placement()->caretX(line->cursorPosition()), caret.toRect()};
    m_drawn = std::pair(*m_changes, found);
    return found;
}

// Rounded outwards to whole pixels, so that the box covers the character: an extent of 10.4 to
// 17.2 shifted by 2 runs from 12 to 20, a width of 8. Top and height are the caret's, the same for
// the whole line.
QRect AccessibleFieldText::boxOf(const CharacterPlacement& placement, const Drawn& drawn, int character) const {
    const auto [left, right] = placement.extentAt(characters().unitOf(character));
    const int from = static_cast<int>(std::floor(left + drawn.offsetX));
    return {from, drawn.caret.top(), static_cast<int>(std::ceil(right + drawn.offsetX)) - from, drawn.caret.height()};
}

QRect AccessibleFieldText::characterRect(int offset) const {
    const int character = characterOf(offset);
    const CharacterPlacement* drawnText = isReadable() ? placement() : nullptr;
    // The count is a place for the caret but has no character to box, so it is refused here
    // although characterOf accepts it.
    if (drawnText == nullptr || character < 0 || character >= characters().count()) {
        return {};
    }
    const QRect box = boxOf(*drawnText, drawn(), character);
    return {field()->mapToGlobal(box.topLeft()), box.size()};
}

// Here offsets are clamped, and -1 and -2 have no special meaning: in a text of five characters,
// -3 to 9 gives all five boxes, and an end before the start gives none.
std::vector<QRect> AccessibleFieldText::characterRects(int start, int end) const {
    const int count = characters().count();
    const int from = std::clamp(start, 0, count);
    const int to = std::clamp(end, from, count);
    const CharacterPlacement* drawnText = isReadable() ? placement() : nullptr;
    if (drawnText == nullptr) {
        // Empty boxes, one for each character, so the result is as long as the clamped range
        // whether or not the text may be read.
        return std::vector<QRect>(static_cast<std::size_t>(to - from));
    }
    const Drawn where = drawn();
    const QPoint origin = field()->mapToGlobal(QPoint(0, 0));
    std::vector<QRect> boxes;
    boxes.reserve(static_cast<std::size_t>(to - from));
    for (int character = from; character < to; ++character) {
        boxes.push_back(boxOf(*drawnText, where, character).translated(origin));
    }
    return boxes;
}

int AccessibleFieldText::offsetAtPoint(const QPoint& point) const {
    const CharacterPlacement* drawnText = isReadable() ? placement() : nullptr;
    if (drawnText == nullptr) {
        return -1;
    }
    const QLineEdit* line = field();
    const QPoint local = line->mapFromGlobal(point);
    if (!line->rect().contains(local)) {
        return -1;
    }
    const CharacterIndex& index = characters();
    // The reverse of boxOf: with a shift of 7, a point at 57 in the field is at 50 in the layout.
    const qreal x = local.x() - drawn().offsetX;
    const int character = index.clusterStart(index.characterAt(drawnText->unitAt(x)));
    if (character >= index.count()) {
        return -1;
    }
    // Only a character drawn there: none beside the text.
    const auto [left, right] = drawnText->extentAt(index.unitOf(character));
    return x >= std::floor(left) && x < std::ceil(right) ? character : -1;
}

void AccessibleFieldText::scrollToSubstring(int startIndex, int endIndex) {
    // The field scrolls to its caret: over the range's end, then back to its start.
    const int start = characterOf(startIndex);
    const int end = characterOf(endIndex);
    if (QLineEdit* line = field(); line != nullptr && start >= 0 && end >= start) {
        line->setCursorPosition(characters().unitOf(end));
        line->setCursorPosition(characters().unitOf(start));
    }
}

// Callers must have checked isWritable(), which also proves that there is a field, and pass
// characters with start no greater than end. The caret and selection are noted first, because
// preparing the edit moves them.
void AccessibleFieldText::type(int start, int end, const QString& text) {
    QLineEdit* line = field();
    const QString before = line->text();
    const int caret = line->cursorPosition();
    const int selectionStart = line->selectionStart();
    const int selected = line->selectionLength();
    {
        // Where the edit happens is set up as a person would place the caret or select, but no news to readers: they
        // hear the edit.
        const UnannouncedChanges setUp(widget());
        const CharacterIndex& index = characters();
        if (start == end) {
            line->setCursorPosition(index.unitOf(start));
        } else {
            line->setSelection(index.unitOf(start), index.unitOf(end) - index.unitOf(start));
        }
    }
    // del() removes the selection made above. Without one it would delete the character after the
    // caret, so callers never pass an empty text with an empty range.
    if (text.isEmpty()) {
        line->del();
    } else {
        line->insert(text);
    }
    // Only the text tells whether the edit was taken. Replacing a word with itself leaves it the
    // same too, and then also puts the caret and selection back.
    if (line->text() != before) {
        return;
    }
    // Refused (the validator's word): the caret and selection stay as the person, and readers, last knew them.
    const UnannouncedChanges putBack(widget());
    if (selected > 0) {
        // The caret at the end it was at.
        const bool caretAtStart = caret == selectionStart;
        // With units 2 to 5 selected and the caret at 2, this is setSelection(5, -3); with the
        // caret at 5, it is setSelection(2, 3).
        line->setSelection(caretAtStart ? selectionStart + selected : selectionStart,
                           caretAtStart ? -selected : selected);
    } else {
        line->deselect();
        line->setCursorPosition(caret);
    }
}

void AccessibleFieldText::deleteText(int startOffset, int endOffset) {
    const int start = characterOf(startOffset);
    const int end = characterOf(endOffset);
    if (isWritable() && start >= 0 && end > start) {
        type(start, end, {});
    }
}

void AccessibleFieldText::insertText(int offset, const QString& text) {
    const int at = characterOf(offset);
    // A stray half of a surrogate pair is no character anyone can type.
    if (isWritable() && at >= 0 && !text.isEmpty() && text.isValidUtf16()) {
        type(at, at, text);
    }
}

void AccessibleFieldText::replaceText(int startOffset, int endOffset, const QString& text) {
    const int start = characterOf(startOffset);
    const int end = characterOf(endOffset);
    // An empty range is allowed when there is text to insert, and an empty text when there is a
    // range to delete, but not both at once.
    if (isWritable() && start >= 0 && end >= start && (end > start || !text.isEmpty()) && text.isValidUtf16()) {
        type(start, end, text);
    }
}

// Passes through replaceText's checks, so a field that is read-only or disabled keeps its text,
// and emptying an empty field does nothing.
void AccessibleFieldText::typeWholeText(const QString& text) {
    replaceText(0, -1, text);
}

// A start and a length in units, with no conversion, unlike selection(). With the emoji selected
// in a letter, an emoji of two units and a letter, this gives 1 and 2 units long, where
// selection() gives characters 1 to 2.
std::pair<int, int> AccessibleFieldText::statedSelectedTextRange() const {
    const QLineEdit* line = field();
    if (line == nullptr) {
        return {0, 0};
    }
    if (line->hasSelectedText()) {
        return {line->selectionStart(), line->selectionLength()};
    }
    return {line->cursorPosition(), 0};
}
