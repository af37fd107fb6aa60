#pragma once

#include "Accessibility/AccessibilityStatedText.h"
#include "Views/Readers/CharacterIndex.h"
#include "Views/Readers/CharacterPlacement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QLineEdit;

// The text of a field (a line edit, or the one a spin box edits its value in) as Linux readers read and edit it,
// through Qt's platform bridge: every offset in characters as AT-SPI counts them (CharacterIndex), so that a name
// with emoji reads whole and no offset from a client splits a character; the whole
// text one attribute run with no attributes of its own (the field draws it in one format; Orca 43 speaks a line by
// the ranges it builds from the runs); words, sentences and the line at, before and after any offset, an empty range
// where there is none; an offset outside the text answers nothing and edits nothing. -2 is the caret and -1 the end,
// as Qt's text interfaces take them. Writes reach the field as typing does: its validator judges them, and its undo
// takes them back.
//
// This process's walk reads the selected range in UTF-16 code units, as the acceptance contract counts them.
class AccessibleFieldText : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface,
                            public AccessibilityStatedText {
public:
    AccessibleFieldText(QWidget* widget, QAccessible::Role role);

    // The line edit whose text this is; null once it is gone.
    virtual QLineEdit* field() const = 0;

    void* interface_cast(QAccessible::InterfaceType t) override;

    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    int selectionCount() const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

    std::pair<int, int> statedSelectedTextRange() const override;

    // The field's text in characters, built afresh only when the text changed.
    const CharacterIndex& characters() const;
    // The boxes of the characters [start, end) (within the text), on the screen, as characterRect gives each: found
    // together in time linear in the range, after one look at where the field draws.
    std::vector<QRect> characterRects(int start, int end) const;

protected:
    // Whether a client may write: a person can type there.
    bool isWritable() const;
    // Makes the field's text `text`, as typing over all of it does.
    void typeWholeText(const QString& text);

private:
    using Read = std::function<CharacterIndex::Range(const CharacterIndex&, CharacterIndex::Unit, int)>;
    // An offset a client gives, as a character of the text (0 to the count), -2 the caret and -1 the end; -1 for
    // anything else.
    int characterOf(int offset) const;
    bool isReadable() const;
    QString textItem(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset, int* endOffset,
                     const Read& read) const;
    // Replaces the characters [start, end) with `text` as typing over a selection of them does; an empty range
    // types at its place, an empty text deletes.
    void type(int start, int end, const QString& text);

    // Where the field draws its characters: its text laid out as it lays it out, once for a text and font.
    const CharacterPlacement* placement() const;
    // Where the field draws its text now: how far from where the layout puts it, and its caret's box there. The field
    // finds its caret by walking its line, so this is found once until the field is drawn, changes its text, caret or
    // size, or takes another font.
    struct Drawn {
        qreal offsetX = 0;
        QRect caret;
    };
    Drawn drawn() const;
    // The box of one character (within the text), in the field's coordinates.
    QRect boxOf(const CharacterPlacement& placement, const Drawn& drawn, int character) const;

    mutable CharacterIndex m_characters;
    mutable std::unique_ptr<CharacterPlacement> m_placement;
    // Counts the field's changes of what drawn() finds; kept by a watcher on the field, which may outlive this.
    std::shared_ptr<quint64> m_changes = std::make_shared<quint64>(0);
    mutable QPointer<QObject> m_watcher;
    mutable std::optional<std::pair<quint64, Drawn>> m_drawn;
};
