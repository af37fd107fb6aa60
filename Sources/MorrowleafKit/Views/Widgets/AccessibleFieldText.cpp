#include "Views/Widgets/AccessibleFieldText.h"

#include "Views/Widgets/ScreenReaderTree.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QTextLine>
#include <QTextOption>
#include <QVariant>
#include <algorithm>
#include <cmath>

AccessibleFieldText::AccessibleFieldText(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

void* AccessibleFieldText::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

const CharacterIndex& AccessibleFieldText::characters() const {
    const QLineEdit* line = field();
    const QString text = line != nullptr ? line->text() : QString();
    // The field hands out its own text, shared: the same buffer is the same text, and a change is a new buffer.
    const QString& indexed = m_characters.text();
    if ((text.constData() != indexed.constData() || text.size() != indexed.size()) && text != indexed) {
        m_characters = CharacterIndex(text);
    }
    return m_characters;
}

bool AccessibleFieldText::isReadable() const {
    const QLineEdit* line = field();
    return line != nullptr && line->echoMode() == QLineEdit::Normal;
}

bool AccessibleFieldText::isWritable() const {
    const QLineEdit* line = field();
    return line != nullptr && !line->isReadOnly() && line->isEnabled();
}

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
    if (!isReadable() || start < 0 || end < start) {
        return {};
    }
    const CharacterIndex& index = characters();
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
    if (selectionIndex != 0 || selectionCount() == 0) {
        return;
    }
    const QLineEdit* line = field();
    const CharacterIndex& index = characters();
    const int size = static_cast<int>(index.text().size());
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
    if (characterOf(offset) >= 0) {
        *startOffset = 0;
        *endOffset = characters().count();
    }
    return {};
}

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

AccessibleFieldText::Placement* AccessibleFieldText::placement() const {
    const QLineEdit* line = field();
    if (line == nullptr) {
        return nullptr;
    }
    const CharacterIndex& index = characters();
    if (m_placement.layout == nullptr || m_placement.text.constData() != index.text().constData() ||
        m_placement.text.size() != index.text().size() || m_placement.font != line->font()) {
        m_placement.text = index.text();
        m_placement.font = line->font();
        // Laid out as the field lays it out: one line, its direction the text's own.
        m_placement.layout = std::make_unique<QTextLayout>(m_placement.text, m_placement.font);
        QTextOption option = m_placement.layout->textOption();
        option.setTextDirection(Qt::LayoutDirectionAuto);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_placement.layout->setTextOption(option);
        m_placement.layout->beginLayout();
        m_placement.layout->createLine();
        m_placement.layout->endLayout();
        m_placement.extents.clear();
        m_placement.caretUnit = -1;
    }
    return &m_placement;
}

std::pair<qreal, qreal> AccessibleFieldText::clusterExtent(Placement& placement, int unit) const {
    const CharacterIndex& index = characters();
    int from = index.unitOf(index.clusterStart(index.characterAt(unit)));
    const auto known = placement.extents.find(from);
    if (known != placement.extents.end()) {
        return known->second;
    }
    const int start = from;
    int to = from;
    // The cluster's two edges: to the right of its leading one where it reads from the left, to the left elsewhere.
    const QTextLine line = placement.layout->lineAt(0);
    const qreal leading = line.cursorToX(&from, QTextLine::Leading);
    const qreal trailing = line.cursorToX(&to, QTextLine::Trailing);
    const std::pair extent(std::min(leading, trailing), std::max(leading, trailing));
    placement.extents.emplace(start, extent);
    return extent;
}

qreal AccessibleFieldText::drawnOffset(Placement& placement) const {
    // The field says where its caret is (to input methods); the caret stands in the middle of that rectangle.
    const QLineEdit* line = field();
    const QRectF caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    const int cursor = std::clamp(line->cursorPosition(), 0, static_cast<int>(placement.text.size()));
    if (cursor != placement.caretUnit) {
        int at = cursor;
        placement.caretX = placement.layout->lineAt(0).cursorToX(&at);
        placement.caretUnit = cursor;
    }
    return caret.center().x() - placement.caretX;
}

QRect AccessibleFieldText::characterRect(int offset) const {
    const int character = characterOf(offset);
    Placement* drawn = isReadable() ? placement() : nullptr;
    if (drawn == nullptr || character < 0 || character >= characters().count()) {
        return {};
    }
    const QLineEdit* line = field();
    const auto [left, right] = clusterExtent(*drawn, characters().unitOf(character));
    const qreal offsetX = drawnOffset(*drawn);
    const QRect caret = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint topLeft = line->mapToGlobal(QPoint(static_cast<int>(std::floor(left + offsetX)), caret.top()));
    const int width = static_cast<int>(std::ceil(right + offsetX) - std::floor(left + offsetX));
    return {topLeft, QSize(width, caret.height())};
}

int AccessibleFieldText::offsetAtPoint(const QPoint& point) const {
    Placement* drawn = isReadable() ? placement() : nullptr;
    if (drawn == nullptr) {
        return -1;
    }
    const QLineEdit* line = field();
    const QPoint local = line->mapFromGlobal(point);
    if (!line->rect().contains(local)) {
        return -1;
    }
    const CharacterIndex& index = characters();
    const qreal x = local.x() - drawnOffset(*drawn);
    const int unit = std::clamp(drawn->layout->lineAt(0).xToCursor(x, QTextLine::CursorOnCharacter), 0,
                                static_cast<int>(index.text().size()));
    const int character = index.clusterStart(index.characterAt(unit));
    if (character >= index.count()) {
        return -1;
    }
    // Only a character drawn there: none beside the text.
    const auto [left, right] = clusterExtent(*drawn, index.unitOf(character));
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
    if (text.isEmpty()) {
        line->del();
    } else {
        line->insert(text);
    }
    if (line->text() != before) {
        return;
    }
    // Refused (the validator's word): the caret and selection stay as the person, and readers, last knew them.
    const UnannouncedChanges putBack(widget());
    if (selected > 0) {
        // The caret at the end it was at.
        const bool caretAtStart = caret == selectionStart;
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
    if (isWritable() && start >= 0 && end >= start && (end > start || !text.isEmpty()) && text.isValidUtf16()) {
        type(start, end, text);
    }
}

void AccessibleFieldText::typeWholeText(const QString& text) {
    replaceText(0, -1, text);
}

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

namespace {

// A removal of half a surrogate pair, held until Qt removes the other half.
struct HeldRemoval {
    QPointer<QObject> object;
    int unit = 0;
    QString text;
};

HeldRemoval& heldRemoval() {
    static HeldRemoval held;
    return held;
}

bool splitsPair(const QString& text) {
    return !text.isEmpty() && (text.front().isLowSurrogate() || text.back().isHighSurrogate());
}

bool isTextEvent(QAccessible::Event type) {
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved || type == QAccessible::TextUpdated ||
           type == QAccessible::TextCaretMoved || type == QAccessible::TextSelectionChanged;
}

} // namespace

void tellFieldTextInCharacters(QAccessibleEvent* event, const std::function<void(QAccessibleEvent*)>& tell) {
    HeldRemoval& held = heldRemoval();
    QObject* object = event->object();
    if (object == nullptr || !isTextEvent(event->type())) {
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
    const auto at = [&characters](int unit) {
        return characters.characterAt(std::clamp(unit, 0, static_cast<int>(characters.text().size())));
    };
    const auto length = [](const QString& text) { return CharacterIndex(text).count(); };
    switch (event->type()) {
    case QAccessible::TextRemoved: {
        const auto* removal = static_cast<const QAccessibleTextRemoveEvent*>(event);
        int unit = removal->changePosition();
        QString removed = removal->textRemoved();
        if (held.object == object && unit + removed.size() == held.unit) {
            removed += held.text;
        } else if (held.object == object && unit == held.unit) {
            removed.prepend(held.text);
        }
        held = {};
        if (splitsPair(removed)) {
            held = {object, unit, removed};
            return;
        }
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
        QAccessibleTextSelectionEvent told(speaker, end(selection->selectionStart()), end(selection->selectionEnd()));
        told.setCursorPosition(at(selection->cursorPosition()));
        tell(&told);
        return;
    }
    default: {
        held = {};
        const auto* caret = static_cast<const QAccessibleTextCursorEvent*>(event);
        QAccessibleTextCursorEvent told(speaker, at(caret->cursorPosition()));
        tell(&told);
        return;
    }
    }
}
