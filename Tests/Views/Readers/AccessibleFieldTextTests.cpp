#include "Accessibility/AccessibilityElement.h"
#include "Accessibility/AccessibilityNames.h"
#include "Support/AttributeRuns.h"
#include "Support/DrawnWords.h"
#include "Support/HangWatchdog.h"
#include "Support/RightToLeftCases.h"
#include "Views/Readers/ScreenReaderTree.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QScopeGuard>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <algorithm>
#include <climits>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace AccessibleFieldTextTests {

// A text's characters as AT-SPI counts them: code points.
std::u32string characters(const QString& text) {
    const QList<uint> points = text.toUcs4();
    return {points.begin(), points.end()};
}

QString fromCharacters(const std::u32string& points) {
    return QString::fromUcs4(points.data(), static_cast<qsizetype>(points.size()));
}

std::string printable(const QString& text) {
    return text.toStdString();
}

struct Answer {
    QString text;
    int start = 0;
    int end = 0;

    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "\"" << printable(answer.text) << "\" (" << answer.start << "-" << answer.end << ")";
}

enum class Question { at, before, after };

Answer ask(const QAccessibleTextInterface& text, Question question, QAccessible::TextBoundaryType boundary,
           int offset) {
    Answer answer;
    switch (question) {
    case Question::at:
        answer.text = text.textAtOffset(offset, boundary, &answer.start, &answer.end);
        break;
    case Question::before:
        answer.text = text.textBeforeOffset(offset, boundary, &answer.start, &answer.end);
        break;
    case Question::after:
        answer.text = text.textAfterOffset(offset, boundary, &answer.start, &answer.end);
        break;
    }
    return answer;
}

// The views' fields, as Qt's platform bridge gets them: through QAccessible, once the views' interfaces are made.
class AccessibleFieldTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        installViewAccessibility();
        host.resize(600, 200);
        host.show();
    }

    static QAccessibleTextInterface* textOf(QWidget* widget) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        return element != nullptr ? element->textInterface() : nullptr;
    }

    static void press(QWidget* widget, Qt::Key key, const QString& text = {}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(widget, &release);
    }

    QWidget host;
};

const QString emojiName = QStringLiteral("Run \U0001F3C3\U0001F3FD now ");

// Every question a reader can ask of a text (the word, sentence, line or character at, before and after an offset)
// at the offsets a reader gives (-2 the caret, -1 the end, the text's edges, inside it, past it, the int limits) is
// answered, at once, with a range of the text and that range's text, or with nothing outside the text; the items a
// reader walks from the start cover the text once. Asked of a line edit and of a spin box, whose text is its field's.
TEST_F(AccessibleFieldTextTest, EveryQuestionAtEveryOffsetIsAnsweredWithAPartOfTheText) {
    const QString texts[] = {
        QString(),
        QStringLiteral("Swim lap"),
        QStringLiteral("\U0001F3CA\u200D\u2640\uFE0F Swim"),
        QStringLiteral("\u6E38\u6CF3 \u65E9\u4E0A\u8DD1\u6B65"),
        QStringLiteral("(Run)"),
        QStringLiteral(" Swim"),
        emojiName,
        QStringLiteral("Swim \U0001F3CA"),
        QStringLiteral("\u05D0\u05D9\u05DE\u05D5\u05DF \u05DB\u05D5\u05D7 TRX 2026.png"),
        QStringLiteral("Cafe\u0301 au lait. Next one! Third"),
        QStringLiteral(" "),
        QStringLiteral("?!"),
    };
    const std::pair<QAccessible::TextBoundaryType, const char*> boundaries[] = {
        {QAccessible::CharBoundary, "character"},    {QAccessible::WordBoundary, "word"},
        {QAccessible::SentenceBoundary, "sentence"}, {QAccessible::ParagraphBoundary, "paragraph"},
        {QAccessible::LineBoundary, "line"},         {QAccessible::NoBoundary, "no boundary"}};
    QLineEdit lineEdit(&host);
    QSpinBox spinBox(&host);
    spinBox.setRange(0, 10);
    lineEdit.show();
    spinBox.show();
    for (const QString& sample : texts) {
        lineEdit.setText(sample);
        lineEdit.setCursorPosition(static_cast<int>(sample.size() / 2));
        // Shown in place of its smallest value.
        spinBox.setSpecialValueText(sample);
        spinBox.setValue(0);
        for (QWidget* field : {static_cast<QWidget*>(&lineEdit), static_cast<QWidget*>(&spinBox)}) {
            const std::string row = std::string(field == &lineEdit ? "line edit" : "spin box") + " \"" +
                                    printable(field == &lineEdit ? sample : spinBox.text()) + "\"";
            SCOPED_TRACE(row);
            const HangWatchdog watchdog(row);
            QAccessibleTextInterface* text = textOf(field);
            ASSERT_NE(text, nullptr);
            const QString shown = field == &lineEdit ? lineEdit.text() : spinBox.text();
            const std::u32string points = characters(shown);
            const int count = static_cast<int>(points.size());
            ASSERT_EQ(text->characterCount(), count);
            const int caret = text->cursorPosition();
            const auto part = [&](int start, int end) {
                return fromCharacters(
                    points.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
            };
            const auto within = [&](const Answer& answer) {
                return 0 <= answer.start && answer.start <= answer.end && answer.end <= count &&
                       answer.text == part(answer.start, answer.end);
            };
            for (const auto& [boundary, name] : boundaries) {
                for (const int offset : {INT_MIN, -3, -2, -1, 0, 1, count / 2, count - 1, count, count + 1, INT_MAX}) {
                    SCOPED_TRACE(std::string(name) + " at offset " + std::to_string(offset));
                    const Answer at = ask(*text, Question::at, boundary, offset);
                    const Answer before = ask(*text, Question::before, boundary, offset);
                    const Answer after = ask(*text, Question::after, boundary, offset);
                    const int character = offset == -2 ? caret : offset == -1 ? count : offset;
                    if (character < 0 || character > count) {
                        for (const Answer& answer : {at, before, after}) {
                            EXPECT_EQ(answer, (Answer{QString(), -1, -1}));
                        }
                        continue;
                    }
                    EXPECT_TRUE(within(at)) << testing::PrintToString(at);
                    EXPECT_TRUE(within(before)) << testing::PrintToString(before);
                    EXPECT_TRUE(within(after)) << testing::PrintToString(after);
                    // The item holds the offset; at the end, the last one ends there (but a character: none).
                    EXPECT_LE(at.start, character);
                    EXPECT_TRUE(character < at.end || (at.end == count && boundary != QAccessible::CharBoundary) ||
                                at == (Answer{QString(), count, count}))
                        << testing::PrintToString(at);
                    // The one before ends where it starts, or is empty at the start; the one after starts where it
                    // ends, or is empty at the end.
                    EXPECT_TRUE(before.end == at.start || before == (Answer{QString(), 0, 0}))
                        << testing::PrintToString(before);
                    EXPECT_TRUE(after.start == at.end || after == (Answer{QString(), count, count}))
                        << testing::PrintToString(after);
                }
                // Walked from the start item by item, as a reader reads on, the text is read once and whole.
                QString read;
                for (int offset = 0, steps = 0; offset < count && steps <= count; ++steps) {
                    const Answer item = ask(*text, Question::at, boundary, offset);
                    ASSERT_GT(item.end, offset) << name;
                    read += item.text;
                    offset = item.end;
                }
                EXPECT_EQ(read, shown) << name;
            }
        }
    }
}

// What a reader hears for a word, a sentence or a character: the word runs to the next one's start, as readers walk
// words by their starts; at the end of a text, the last one; past the last, nothing.
TEST_F(AccessibleFieldTextTest, AReaderHearsTheWordSentenceOrCharacterItAskedFor) {
    struct Case {
        QString text;
        QAccessible::TextBoundaryType boundary;
        Question question;
        int offset;
        Answer answer;
    };
    using Q = Question;
    const QString swimming = QStringLiteral("\U0001F3CA\u200D\u2640\uFE0F Swim");
    const QString chinese = QStringLiteral("\u6E38\u6CF3 \u65E9\u4E0A\u8DD1\u6B65");
    const QString french = QStringLiteral("Cafe\u0301 au lait. Next one! Third");
    const Case cases[] = {
        // Ctrl+Left at the end of a typed name: Orca asks the word at the caret it left, the end.
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::at, 8, {QStringLiteral("lap"), 5, 8}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::at, -1, {QStringLiteral("lap"), 5, 8}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::at, 4, {QStringLiteral("Swim "), 0, 5}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::before, 8, {QStringLiteral("Swim "), 0, 5}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::after, 8, {QString(), 8, 8}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::after, 0, {QStringLiteral("lap"), 5, 8}},
        {QStringLiteral("Swim lap"), QAccessible::WordBoundary, Q::before, 2, {QString(), 0, 0}},
        {swimming, QAccessible::WordBoundary, Q::at, 0, {QStringLiteral("\U0001F3CA\u200D\u2640\uFE0F "), 0, 5}},
        {swimming, QAccessible::WordBoundary, Q::at, -1, {QStringLiteral("Swim"), 5, 9}},
        {chinese, QAccessible::WordBoundary, Q::at, 1, {QStringLiteral("\u6CF3 "), 1, 3}},
        {chinese, QAccessible::WordBoundary, Q::at, 7, {QStringLiteral("\u6B65"), 6, 7}},
        {QStringLiteral("(Run)"), QAccessible::WordBoundary, Q::at, 0, {QStringLiteral("("), 0, 1}},
        {QStringLiteral(" Swim"), QAccessible::WordBoundary, Q::at, 0, {QStringLiteral(" "), 0, 1}},
        {emojiName, QAccessible::WordBoundary, Q::at, 11, {QStringLiteral("now "), 7, 11}},
        {emojiName, QAccessible::WordBoundary, Q::at, 5, {QStringLiteral("\U0001F3C3\U0001F3FD "), 4, 7}},
        {emojiName, QAccessible::CharBoundary, Q::at, 5, {QStringLiteral("\U0001F3FD"), 5, 6}},
        {emojiName, QAccessible::CharBoundary, Q::at, 11, {QString(), 11, 11}},
        {emojiName, QAccessible::CharBoundary, Q::before, 11, {QStringLiteral(" "), 10, 11}},
        {emojiName, QAccessible::LineBoundary, Q::at, 11, {emojiName, 0, 11}},
        {emojiName, QAccessible::LineBoundary, Q::after, 0, {QString(), 11, 11}},
        {french, QAccessible::SentenceBoundary, Q::at, 3, {QStringLiteral("Cafe\u0301 au lait. "), 0, 15}},
        {french, QAccessible::SentenceBoundary, Q::after, 3, {QStringLiteral("Next one! "), 15, 25}},
        {french, QAccessible::SentenceBoundary, Q::before, -1, {QStringLiteral("Next one! "), 15, 25}},
        {QString(), QAccessible::WordBoundary, Q::at, 0, {QString(), 0, 0}},
    };
    QLineEdit field(&host);
    for (const Case& item : cases) {
        const std::string row = printable(item.text) + " at " + std::to_string(item.offset);
        SCOPED_TRACE(row);
        const HangWatchdog watchdog(row);
        field.setText(item.text);
        QAccessibleTextInterface* text = textOf(&field);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(ask(*text, item.question, item.boundary, item.offset), item.answer);
    }
}

// Offsets count characters, as readers count them: a name with emoji reads whole and its caret after End stands at
// its count; an offset given is never inside a character, so that typing there and saving keep every character.
TEST_F(AccessibleFieldTextTest, OffsetsCountCharactersSoANameWithEmojiReadsWholeAndNoOffsetSplitsOne) {
    QLineEdit field(emojiName, &host);
    field.show();
    QAccessibleTextInterface* text = textOf(&field);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->characterCount(), 11);
    EXPECT_EQ(text->text(0, text->characterCount()), emojiName);
    EXPECT_EQ(attributeRunsAsReadersWalk(*text), (std::vector<AttributeRun>{{0, 11, QString()}}));
    press(&field, Qt::Key_End);
    EXPECT_EQ(text->cursorPosition(), 11);
    text->setSelection(0, 4, 6);
    EXPECT_EQ(field.selectedText(), QStringLiteral("\U0001F3C3\U0001F3FD"));
    int start = 0;
    int end = 0;
    text->selection(0, &start, &end);
    EXPECT_EQ(std::pair(start, end), std::pair(4, 6));

    // A caret put after the first character, and a letter typed there.
    const QString thumbs = QStringLiteral("\U0001F44Dx");
    field.setText(thumbs);
    text->setCursorPosition(1);
    EXPECT_EQ(field.cursorPosition(), 2);
    press(&field, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(field.text(), QStringLiteral("\U0001F44Dax"));

    QAccessibleEditableTextInterface* editable = QAccessible::queryAccessibleInterface(&field)->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    field.setText(thumbs);
    editable->insertText(1, QStringLiteral("a"));
    EXPECT_EQ(field.text(), QStringLiteral("\U0001F44Dax"));
    editable->deleteText(0, 1);
    EXPECT_EQ(field.text(), QStringLiteral("ax"));
    editable->replaceText(0, 1, QStringLiteral("\U0001F3CA"));
    EXPECT_EQ(field.text(), QStringLiteral("\U0001F3CAx"));
    EXPECT_EQ(text->text(1, 2), QStringLiteral("x"));
}

// What lies outside the text, or runs backwards, edits nothing, and no arithmetic on it overflows; a write reaches
// the field as typing does: the validator judges it, undo takes it back, a read-only field takes none.
TEST_F(AccessibleFieldTextTest, AWriteOutsideTheTextEditsNothingAndOneInsideIsTyped) {
    QLineEdit field(QStringLiteral("Swim"), &host);
    field.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&field);
    QAccessibleTextInterface* text = element->textInterface();
    QAccessibleEditableTextInterface* editable = element->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    const auto untouched = [&](const char* what) {
        EXPECT_EQ(field.text(), QStringLiteral("Swim")) << what;
        EXPECT_FALSE(field.isUndoAvailable()) << what;
    };
    editable->deleteText(-1, 0);
    untouched("deleteText(-1, 0)");
    editable->deleteText(3, 1);
    untouched("deleteText(3, 1)");
    editable->deleteText(INT_MIN, INT_MAX);
    untouched("deleteText(INT_MIN, INT_MAX)");
    editable->insertText(10, QStringLiteral("X"));
    untouched("insertText(10)");
    editable->insertText(INT_MAX, QStringLiteral("x"));
    untouched("insertText(INT_MAX)");
    editable->insertText(-3, QStringLiteral("x"));
    untouched("insertText(-3)");
    editable->replaceText(2, 1, QStringLiteral("Z"));
    untouched("replaceText(2, 1)");
    editable->replaceText(INT_MIN, 2, QStringLiteral("Z"));
    untouched("replaceText(INT_MIN, 2)");
    // Half a surrogate pair is no character: nobody types it.
    editable->insertText(0, QString(QChar(0xD83D)));
    untouched("insertText(a lone surrogate)");
    text->setSelection(0, INT_MIN, 1);
    text->setCursorPosition(INT_MAX);
    EXPECT_FALSE(field.hasSelectedText());
    EXPECT_EQ(text->text(INT_MIN, 1), QString());
    EXPECT_EQ(text->text(3, 1), QString());
    EXPECT_EQ(text->characterRect(INT_MAX), QRect());
    EXPECT_EQ(text->characterRect(INT_MIN), QRect());
    int start = 0;
    int end = 0;
    EXPECT_EQ(text->attributes(INT_MAX, &start, &end), QString());
    EXPECT_EQ(std::pair(start, end), std::pair(-1, -1));

    // Inside: typed, and taken back by undo.
    editable->insertText(4, QStringLiteral(" lap"));
    EXPECT_EQ(field.text(), QStringLiteral("Swim lap"));
    field.undo();
    EXPECT_EQ(field.text(), QStringLiteral("Swim"));
    element->setText(QAccessible::Value, QStringLiteral("Run"));
    EXPECT_EQ(field.text(), QStringLiteral("Run"));

    // A write the validator refuses leaves the caret and the selection where they were.
    field.setValidator(new QIntValidator(0, 99, &field));
    field.setText(QStringLiteral("12"));
    editable->insertText(1, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(field.cursorPosition(), 2);
    EXPECT_FALSE(field.hasSelectedText());
    field.setSelection(2, -2);
    editable->replaceText(1, 2, QStringLiteral("x"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    EXPECT_EQ(std::tuple(field.selectionStart(), field.selectionLength(), field.cursorPosition()), std::tuple(0, 2, 0));
    // The acceptance layer's value is typed as well: the validator refuses it as it refuses typing.
    const AccessibilityElement accepted = *AccessibilityElement::from(&field);
    accepted.setAttribute(AccessibilityAttribute::value, QStringLiteral("1x"));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
    accepted.setAttribute(AccessibilityAttribute::value, QStringLiteral("34"));
    EXPECT_EQ(field.text(), QStringLiteral("34"));
    field.setValidator(nullptr);
    field.setReadOnly(true);
    editable->deleteText(0, 1);
    EXPECT_EQ(field.text(), QStringLiteral("34"));
}

// What Qt tells readers of a field's text, in characters: a deleted emoji as itself (Qt removes it half by half), a
// typed letter at its place; a spin box's selection as the spin box's.
TEST_F(AccessibleFieldTextTest, ReadersAreToldOfTheTextInCharacters) {
    QLineEdit field(QStringLiteral("Run \U0001F44D"), &host);
    field.setObjectName(QStringLiteral("field"));
    QSpinBox spinBox(&host);
    spinBox.setObjectName(QStringLiteral("spin box"));
    spinBox.setPrefix(QStringLiteral("\U0001F44D "));
    field.show();
    spinBox.show();
    QAccessible::queryAccessibleInterface(&field);
    QAccessible::queryAccessibleInterface(&spinBox);
    // Accessibility active, as a reader makes it: this process has no platform bridge, and only the platform's own
    // switch makes it so (as in Qt's own tests).
    QPlatformAccessibility* platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
    ASSERT_NE(platform, nullptr);
    const bool wasActive = platform->isActive();
    platform->setActive(true);
    // What goes on to the platform bridge, past what decides what readers are told.
    static std::vector<std::string> told;
    QAccessible::installUpdateHandler([](QAccessibleEvent* event) {
        const auto* cursor = dynamic_cast<const QAccessibleTextCursorEvent*>(event);
        if (cursor == nullptr || event->object() == nullptr) {
            return;
        }
        std::string line = event->object()->objectName().toStdString() + " " +
                           QMetaEnum::fromType<QAccessible::Event>().valueToKey(event->type());
        if (const auto* removal = dynamic_cast<const QAccessibleTextRemoveEvent*>(event)) {
            line += " " + std::to_string(removal->changePosition()) + " " + printable(removal->textRemoved());
        } else if (const auto* insertion = dynamic_cast<const QAccessibleTextInsertEvent*>(event)) {
            line += " " + std::to_string(insertion->changePosition()) + " " + printable(insertion->textInserted());
        } else if (const auto* selection = dynamic_cast<const QAccessibleTextSelectionEvent*>(event)) {
            line += " " + std::to_string(selection->selectionStart()) + "-" + std::to_string(selection->selectionEnd());
        }
        told.push_back(line + " caret " + std::to_string(cursor->cursorPosition()));
    });
    ScreenReaderTree::tellReadersOfChanges();
    const auto restore = qScopeGuard([&] {
        QAccessible::installUpdateHandler(nullptr);
        ScreenReaderTree::tellReadersOfChanges();
        platform->setActive(wasActive);
    });

    press(&field, Qt::Key_End);
    told.clear();
    press(&field, Qt::Key_Backspace);
    EXPECT_EQ(told,
              (std::vector<std::string>{"field TextRemoved 4 \U0001F44D caret 4", "field TextCaretMoved caret 4"}));
    told.clear();
    field.setText(QStringLiteral("\U0001F44D"));
    told.clear();
    press(&field, Qt::Key_End);
    press(&field, Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(told, (std::vector<std::string>{"field TextInserted 1 x caret 2", "field TextCaretMoved caret 2"}));

    told.clear();
    spinBox.selectAll();
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), "spin box TextSelectionChanged 2-3 caret 2");
}

// The character boxes of a name that reads from the right lie over its letters, each of its words (its Latin one too)
// where the field draws it, wherever the caret stands (as the name field shows it, and as the save panel's field
// does): a reader's review and a magnifier follow them.
TEST_F(AccessibleFieldTextTest, ACharacterBoxOfANameThatReadsFromTheRightLiesOverItsLetter) {
    QLineEdit field(&host);
    field.setFrame(false);
    field.resize(500, 40);
    field.show();
    QAccessibleTextInterface* text = textOf(&field);
    ASSERT_NE(text, nullptr);
    const auto drawn = [&] { return field.grab().toImage(); };
    for (const RightToLeftCase& sample : rightToLeftCases) {
        for (const Qt::Alignment alignment :
             {Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter)}) {
            const QString name = QString::fromUtf8(sample.activityName);
            SCOPED_TRACE(printable(name) + (alignment & Qt::AlignAbsolute ? " on the left" : " as it aligns"));
            field.setAlignment(alignment);
            // Each word drawn alone, and the characters it takes in the name.
            struct Word {
                QImage picture;
                int start = 0;
                int end = 0;
            };
            std::vector<Word> words;
            int start = 0;
            for (const QString& word : name.split(QLatin1Char(' '))) {
                field.setText(word);
                field.setCursorPosition(0);
                const int length = static_cast<int>(characters(word).size());
                words.push_back({drawn(), start, start + length});
                start += length + 1;
            }
            field.setText(name);
            const int count = text->characterCount();
            for (const int caret : {0, words.back().start + 1, count}) {
                SCOPED_TRACE("caret at " + std::to_string(caret));
                text->setCursorPosition(caret);
                const QImage line = drawn();
                for (const Word& word : words) {
                    SCOPED_TRACE("the word at " + std::to_string(word.start));
                    const DrawnWords::Place place = DrawnWords::placeOf(line, word.picture);
                    ASSERT_LT(place.mismatch, 0.5);
                    QRect boxes;
                    for (int character = word.start; character < word.end; ++character) {
                        const QRect box = text->characterRect(character);
                        ASSERT_FALSE(box.isEmpty()) << character;
                        boxes |= QRect(field.mapFromGlobal(box.topLeft()), box.size());
                        // The character under the middle of its box is that one, or one drawn as one glyph with it
                        // (a ligature of two letters).
                        const int under = text->offsetAtPoint(box.center());
                        EXPECT_TRUE(under == character || text->characterRect(under).contains(box.center()))
                            << character << " found " << under;
                    }
                    // Each box a little wider than its letters: the letters' sides.
                    EXPECT_LE(boxes.left(), place.word.left() + 1);
                    EXPECT_GE(boxes.right(), place.word.right() - 1);
                    EXPECT_GE(boxes.left(), place.word.left() - 4);
                    EXPECT_LE(boxes.right(), place.word.right() + 4);
                }
            }
        }
    }
}

// A spin box (the colour panel's) is a spin button to readers, named by its label, whose value is its number and
// whose text is its field's; it has no children, and none at any index.
TEST_F(AccessibleFieldTextTest, ASpinBoxIsASpinButtonWithAValueAndItsFieldsText) {
    QLabel label(QStringLiteral("Hue:"), &host);
    QSpinBox spinBox(&host);
    label.setBuddy(&spinBox);
    spinBox.setRange(0, 359);
    spinBox.setValue(251);
    label.show();
    spinBox.show();
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&spinBox);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->role(), QAccessible::SpinBox);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Hue:"));
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("251"));
    EXPECT_EQ(element->childCount(), 0);
    for (const int index : {INT_MIN, -1, 0, 1, INT_MAX}) {
        EXPECT_EQ(element->child(index), nullptr) << index;
    }
    QAccessibleValueInterface* value = element->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue(), QVariant(251));
    EXPECT_EQ(value->minimumValue(), QVariant(0));
    EXPECT_EQ(value->maximumValue(), QVariant(359));
    value->setCurrentValue(12);
    EXPECT_EQ(spinBox.value(), 12);
    element->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(spinBox.value(), 13);
    QAccessibleTextInterface* text = element->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), QStringLiteral("13"));
    element->editableTextInterface()->replaceText(0, 2, QStringLiteral("200"));
    EXPECT_EQ(spinBox.text(), QStringLiteral("200"));
}

} // namespace AccessibleFieldTextTests
