#include "Views/Widgets/AccessibleLineEditInterface.h"

#include <QFont>
#include <QFontMetrics>
#include <QLatin1StringView>
#include <QLineEdit>
#include <QSize>
#include <QTextOption>
#include <QValidator>

AccessibleLineEditInterface::AccessibleLineEditInterface(QLineEdit* lineEdit)
    : QAccessibleWidget(lineEdit, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* AccessibleLineEditInterface::lineEdit() const {
    return static_cast<QLineEdit*>(widget());
}

QString AccessibleLineEditInterface::text(QAccessible::Text t) const {
    QString text;
    if (t == QAccessible::Value && lineEdit()->echoMode() == QLineEdit::Normal) {
        text = lineEdit()->text();
    } else if (t == QAccessible::Value && lineEdit()->echoMode() != QLineEdit::NoEcho) {
        text = QString(lineEdit()->text().size(), QLatin1Char('*'));
    }
    if (text.isEmpty()) {
        text = QAccessibleWidget::text(t);
    }
    if (text.isEmpty() && t == QAccessible::Description) {
        text = lineEdit()->placeholderText();
    }
    return text;
}

void AccessibleLineEditInterface::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    QString checked = text;
    int position = 0;
    if (lineEdit()->validator() != nullptr &&
        lineEdit()->validator()->validate(checked, position) != QValidator::Acceptable) {
        return;
    }
    lineEdit()->setText(checked);
}

QAccessible::State AccessibleLineEditInterface::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = lineEdit()->isReadOnly();
    state.passwordEdit = lineEdit()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

void* AccessibleLineEditInterface::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

void AccessibleLineEditInterface::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

QString AccessibleLineEditInterface::attributes(int offset, int* startOffset, int* endOffset) const {
    const int length = characterCount();
    // As Qt's rich text answers: -2 is the caret, -1 the end.
    if (offset == -2) {
        offset = cursorPosition();
    }
    if (offset == -1) {
        offset = length;
    }
    if (offset < 0 || offset > length) {
        *startOffset = -1;
        *endOffset = -1;
        return {};
    }
    *startOffset = 0;
    *endOffset = length;
    return {};
}

int AccessibleLineEditInterface::cursorPosition() const {
    return lineEdit()->cursorPosition();
}

QRect AccessibleLineEditInterface::characterRect(int offset) const {
    const QString character = text(offset, offset + 1);
    if (character.isEmpty()) {
        return {};
    }
    const QFontMetrics metrics(lineEdit()->font());
    const QPoint topLeft(static_cast<int>(laidOutText().lineAt(0).cursorToX(offset)), lineEdit()->textMargins().top());
    return {lineEdit()->mapToGlobal(topLeft), QSize(metrics.horizontalAdvance(character), metrics.height())};
}

const QTextLayout& AccessibleLineEditInterface::laidOutText() const {
    const QString text = lineEdit()->displayText();
    const QFont font = lineEdit()->font();
    if (m_layout == nullptr || m_layout->text() != text || m_layout->font() != font) {
        m_layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option = m_layout->textOption();
        option.setTextDirection(Qt::LayoutDirectionAuto);
        option.setFlags(QTextOption::IncludeTrailingSpaces);
        m_layout->setTextOption(option);
        m_layout->beginLayout();
        m_layout->createLine();
        m_layout->endLayout();
    }
    return *m_layout;
}

int AccessibleLineEditInterface::selectionCount() const {
    return lineEdit()->hasSelectedText() ? 1 : 0;
}

int AccessibleLineEditInterface::offsetAtPoint(const QPoint& point) const {
    return lineEdit()->cursorPositionAt(lineEdit()->mapFromGlobal(point));
}

void AccessibleLineEditInterface::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = 0;
    if (selectionIndex != 0) {
        return;
    }
    *startOffset = lineEdit()->selectionStart();
    *endOffset = *startOffset + static_cast<int>(lineEdit()->selectedText().size());
}

QString AccessibleLineEditInterface::text(int startOffset, int endOffset) const {
    if (startOffset > endOffset || lineEdit()->echoMode() != QLineEdit::Normal) {
        return {};
    }
    return lineEdit()->text().mid(startOffset, endOffset - startOffset);
}

QString AccessibleLineEditInterface::walk(int offset, int* startOffset, int* endOffset,
                                          const std::function<QString(int offset)>& read) const {
    if (lineEdit()->echoMode() != QLineEdit::Normal) {
        *startOffset = -1;
        *endOffset = -1;
        return {};
    }
    return read(offset == -2 ? cursorPosition() : offset);
}

QString AccessibleLineEditInterface::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                      int* startOffset, int* endOffset) const {
    return walk(offset, startOffset, endOffset, [&](int at) {
        return QAccessibleTextInterface::textBeforeOffset(at, boundaryType, startOffset, endOffset);
    });
}

QString AccessibleLineEditInterface::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                     int* startOffset, int* endOffset) const {
    return walk(offset, startOffset, endOffset, [&](int at) {
        return QAccessibleTextInterface::textAfterOffset(at, boundaryType, startOffset, endOffset);
    });
}

QString AccessibleLineEditInterface::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                                  int* startOffset, int* endOffset) const {
    return walk(offset, startOffset, endOffset, [&](int at) {
        return QAccessibleTextInterface::textAtOffset(at, boundaryType, startOffset, endOffset);
    });
}

void AccessibleLineEditInterface::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        lineEdit()->deselect();
    }
}

void AccessibleLineEditInterface::setCursorPosition(int position) {
    lineEdit()->setCursorPosition(position);
}

void AccessibleLineEditInterface::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        lineEdit()->setSelection(startOffset, endOffset - startOffset);
    }
}

int AccessibleLineEditInterface::characterCount() const {
    return static_cast<int>(lineEdit()->text().size());
}

void AccessibleLineEditInterface::scrollToSubstring(int startIndex, int endIndex) {
    lineEdit()->setCursorPosition(endIndex);
    lineEdit()->setCursorPosition(startIndex);
}

void AccessibleLineEditInterface::deleteText(int startOffset, int endOffset) {
    lineEdit()->setText(lineEdit()->text().remove(startOffset, endOffset - startOffset));
}

void AccessibleLineEditInterface::insertText(int offset, const QString& text) {
    lineEdit()->setText(lineEdit()->text().insert(offset, text));
}

void AccessibleLineEditInterface::replaceText(int startOffset, int endOffset, const QString& text) {
    lineEdit()->setText(lineEdit()->text().replace(startOffset, endOffset - startOffset, text));
}

QAccessibleInterface* accessibleLineEditInterface(const QString& className, QObject* object) {
    auto* lineEdit = qobject_cast<QLineEdit*>(object);
    if (lineEdit == nullptr || className != QLatin1StringView("QLineEdit") ||
        lineEdit->objectName() == QLatin1StringView("qt_spinbox_lineedit")) {
        return nullptr;
    }
    return new AccessibleLineEditInterface(lineEdit);
}
