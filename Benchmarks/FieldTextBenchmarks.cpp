// What a screen reader asks of a text field, through the interface the views install (as Qt's platform bridge asks
// it): a name of 10,000 characters with emoji in it, against a spin box of the colour panel holding three digits.
//
// At the caret: what Orca 43 asks as the caret moves and the focus comes to a field (the character count, the caret,
// the attribute run, the character, word and sentence there, the selection). Goal: about what the spin box's cost, a
// few times at most: every look-up is a search in what the field's text was indexed to once.
// The caret's box (a magnifier, mouse review): once found, about what the spin box's costs; the first look-up walks
// the laid-out line, as each of Qt's does.
// The whole text: what "where am I" and flat review read (the text, its attribute runs walked from the start, the
// line). Goal: what copying the text costs, one run for the whole text rather than a run a character.
// After an edit: a character typed over the last one, then the questions at the caret, against the same edit with no
// question asked. Goal: the questions add a small part to what the field's own edit costs.

#include "Support/RatioReporter.h"
#include "Views/Readers/ViewAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QString>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>

namespace {

// The two fields, shown in a window of their own for as long as the benchmarks run.
struct Fields {
    Fields() {
        installViewAccessibility();
        window.resize(800, 200);
        QString name;
        while (name.size() < 10000) {
            name += QStringLiteral("Run \U0001F3C3\U0001F3FD lap ");
        }
        longName = new QLineEdit(name, &window);
        longName->setGeometry(0, 0, 800, 40);
        spinBox = new QSpinBox(&window);
        spinBox->setRange(0, 359);
        spinBox->setValue(251);
        spinBox->setGeometry(0, 50, 100, 40);
        window.show();
        QApplication::processEvents();
    }

    QWidget window;
    QLineEdit* longName = nullptr;
    QSpinBox* spinBox = nullptr;
};

Fields* shownFields = nullptr;

QWidget* fieldOf(bool isLong) {
    return isLong ? static_cast<QWidget*>(shownFields->longName) : static_cast<QWidget*>(shownFields->spinBox);
}

QAccessibleTextInterface& textOf(QWidget* field) {
    return *QAccessible::queryAccessibleInterface(field)->textInterface();
}

// The caret before the last character, so that its box is the farthest one to find.
void placeCaret(QAccessibleTextInterface& text) {
    text.setCursorPosition(text.characterCount() - 1);
}

std::int64_t askAtTheCaret(const QAccessibleTextInterface& text) {
    std::int64_t answered = text.characterCount();
    const int caret = text.cursorPosition();
    int start = 0;
    int end = 0;
    answered += text.attributes(caret, &start, &end).size() + end;
    for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
        answered += text.textAtOffset(caret, boundary, &start, &end).size() + end;
    }
    answered += text.selectionCount();
    return answered;
}

std::int64_t readWhole(const QAccessibleTextInterface& text) {
    std::int64_t answered = text.text(0, text.characterCount()).size();
    for (int offset = 0, start = 0, end = 0; offset < text.characterCount(); offset = end) {
        text.attributes(offset, &start, &end);
        ++answered;
    }
    int start = 0;
    int end = 0;
    return answered + text.textAtOffset(text.cursorPosition(), QAccessible::LineBoundary, &start, &end).size();
}

void atTheCaret(benchmark::State& state, bool isLong) {
    QAccessibleTextInterface& text = textOf(fieldOf(isLong));
    placeCaret(text);
    askAtTheCaret(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(askAtTheCaret(text));
    }
}

void caretBox(benchmark::State& state, bool isLong) {
    QAccessibleTextInterface& text = textOf(fieldOf(isLong));
    placeCaret(text);
    for (auto _ : state) {
        benchmark::DoNotOptimize(text.characterRect(text.cursorPosition()).width());
    }
}

void wholeText(benchmark::State& state, bool isLong) {
    QAccessibleTextInterface& text = textOf(fieldOf(isLong));
    for (auto _ : state) {
        benchmark::DoNotOptimize(readWhole(text));
    }
}

// A character typed over the last one, and with `asked` the questions at the caret: each round the text is another.
void afterAnEdit(benchmark::State& state, bool isLong, bool asked) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(fieldOf(isLong));
    QAccessibleTextInterface& text = *element->textInterface();
    QAccessibleEditableTextInterface& editable = *element->editableTextInterface();
    int round = 0;
    for (auto _ : state) {
        const int count = text.characterCount();
        editable.replaceText(count - 1, count, QString::number(++round % 2 + 7));
        if (asked) {
            benchmark::DoNotOptimize(askAtTheCaret(text));
        }
    }
}

void printSummary(const RatioReporter& reporter) {
    reporter.printRatio("Questions at the caret, 10,000 characters against a spin box", "fieldText/atTheCaret/long",
                        "fieldText/atTheCaret/spinBox");
    reporter.printRatio("The caret's box, 10,000 characters against a spin box", "fieldText/caretBox/long",
                        "fieldText/caretBox/spinBox");
    reporter.printRatio("The whole text read, 10,000 characters against a spin box", "fieldText/wholeText/long",
                        "fieldText/wholeText/spinBox");
    reporter.printRatio("An edit and the questions at the caret, against the edit alone, 10,000 characters",
                        "fieldText/afterAnEdit/long", "fieldText/editAlone/long");
    reporter.printRatio("An edit and the questions at the caret, against the edit alone, a spin box",
                        "fieldText/afterAnEdit/spinBox", "fieldText/editAlone/spinBox");
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    Fields shown;
    shownFields = &shown;
    for (const bool isLong : {false, true}) {
        const std::string suffix = isLong ? "/long" : "/spinBox";
        benchmark::RegisterBenchmark(("fieldText/atTheCaret" + suffix).c_str(), [isLong](benchmark::State& state) {
            atTheCaret(state, isLong);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fieldText/caretBox" + suffix).c_str(), [isLong](benchmark::State& state) {
            caretBox(state, isLong);
        })->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(("fieldText/wholeText" + suffix).c_str(), [isLong](benchmark::State& state) {
            wholeText(state, isLong);
        })->Unit(benchmark::kMicrosecond);
        for (const bool asked : {false, true}) {
            benchmark::RegisterBenchmark(
                ((asked ? "fieldText/afterAnEdit" : "fieldText/editAlone") + suffix).c_str(),
                [isLong, asked](benchmark::State& state) { afterAnEdit(state, isLong, asked); })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return runBenchmarks(argc, argv, printSummary);
}
