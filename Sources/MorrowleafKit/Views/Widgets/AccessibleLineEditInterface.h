#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTextLayout>
#include <functional>
#include <memory>

class QLineEdit;

// A line edit (ours, and those of Qt's panels) as Qt's own interface gives it to Linux readers, but for its text's
// attributes. Qt 6.4 reports every attribute run of a line edit as empty, starting and ending at the offset asked;
// Orca 43 builds the language ranges it speaks a line by from those runs, and so speaks the text one letter short. A
// line edit draws its text in one format: its whole text is one run, with no attributes of its own.
//
// Qt keeps its line edit's interface to itself, so this one stands in for all of it, answering as Qt 6.4's does.
class AccessibleLineEditInterface : public QAccessibleWidget,
                                    public QAccessibleTextInterface,
                                    public QAccessibleEditableTextInterface {
public:
    explicit AccessibleLineEditInterface(QLineEdit* lineEdit);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void addSelection(int startOffset, int endOffset) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    int cursorPosition() const override;
    QRect characterRect(int offset) const override;
    int selectionCount() const override;
    int offsetAtPoint(const QPoint& point) const override;
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    QString text(int startOffset, int endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                             int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                            int* endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    void removeSelection(int selectionIndex) override;
    void setCursorPosition(int position) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int characterCount() const override;
    void scrollToSubstring(int startIndex, int endIndex) override;

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    QLineEdit* lineEdit() const;
    // Reads the text around `offset` (-2 the caret) by words, lines and the like; a password's text is no reader's
    // to walk so, and gives no range, as Qt answers.
    QString walk(int offset, int* startOffset, int* endOffset, const std::function<QString(int offset)>& read) const;
    // The text laid out as the line edit lays it out, where Qt places its characters; kept while text and font stay,
    // for a reader asks for a range's place character by character.
    const QTextLayout& laidOutText() const;

    mutable std::unique_ptr<QTextLayout> m_layout;
};

// The interface for `object` when Qt asks for one of class `className`: a line edit's, but for the one inside a spin
// box, which its spin box answers for; null for anything else.
QAccessibleInterface* accessibleLineEditInterface(const QString& className, QObject* object);
