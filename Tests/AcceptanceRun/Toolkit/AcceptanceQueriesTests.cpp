/*
 * Tests how the toolkit finds elements in the application's accessibility tree, reads their
 * labels, texts and geometry, and presses them. Each test builds its widgets, settles them and
 * queries the live tree, so creation order decides the walk order and with it which of several
 * matches wins. Searches by label, text or identifier share that tree but differ in strictness: a
 * press needs the whole label, while the labelled search accepts a part of it. Presses are checked
 * through click counts read right after the call, and failures through the text of the thrown
 * error.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "AcceptanceRun/Support/WidgetFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

class AcceptanceQueriesTest : public WidgetFixture {
protected:
    // The identifiers of the whole tree in walk order.
    static std::vector<std::string> identifiersInWalkOrder() {
        std::vector<std::string> identifiers;
        // A fresh record for each walk; elements noted by an earlier one could otherwise be passed
        // over.
        Visited visited;
        // The callback answers false for each element, so nothing counts as found and the walk
        // runs through the whole tree; the names are gathered as a side effect.
        findElements(AccessibilityElement::application(), visited, [&](const AccessibilityElement& element) {
            const QString identifier = element.identifier();
            if (!identifier.isEmpty()) {
                identifiers.push_back(identifier.toStdString());
            }
            return false;
        });
        return identifiers;
    }

    static std::vector<std::string> allTexts() {
        Visited visited;
        std::vector<std::string> texts;
        // Texts are appended to the vector passed in, which therefore starts out empty here.
        collectAccessibilityTexts(AccessibilityElement::application(), visited, texts);
        return texts;
    }

    // What a press throws: the debug text of the error, or "pressed".
    template <typename Press> static std::string outcome(Press press) {
        // An error of either toolkit type becomes its text, so a press that finds nothing can be
        // told from one that was delivered.
        try {
            press();
        } catch (const ApplicationAcceptanceError& error) {
            return error.what();
        } catch (const AcceptanceAccessibilityError& error) {
            return error.what();
        }
        return "pressed";
    }
};

TEST_F(AcceptanceQueriesTest, WalksWindowsInCreationOrderEachElementBeforeItsChildrenAndSkipsWhatIsNotShown) {
    QWidget* first = window("first");
    QWidget* group = new QWidget(first);
    group->setObjectName(QStringLiteral("group"));
    group->setGeometry(0, 0, 300, 200);
    button(group, "Inner")->setObjectName(QStringLiteral("inner"));
    // Shown after its button was added; until then neither of them would be on screen or in the
    // walk.
    group->show();
    QWidget* hiddenGroup = new QWidget(first);
    hiddenGroup->setObjectName(QStringLiteral("hidden-group"));
    button(hiddenGroup, "Hidden inner")->setObjectName(QStringLiteral("hidden-inner"));
    // Hiding the group takes its button off screen too, so both names must be missing from the
    // walk.
    hiddenGroup->hide();
    button(first, "After")->setObjectName(QStringLiteral("after"));
    QWidget* second = window("second");
    button(second, "Second's")->setObjectName(QStringLiteral("seconds"));
    // A hidden window's controls answer nothing, not even a press of their label.
    QWidget* panel = hiddenWindow("panel");
    StyledButton* cancel = button(panel, "Cancel");
    settle();

    // "inner" comes before "after" because a group's children are visited before its next sibling,
    // and the first window is finished before the second begins.
    EXPECT_THAT(identifiersInWalkOrder(), ElementsAre("first", "group", "inner", "after", "second", "seconds"));
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Cancel"); }),
              ApplicationAcceptanceError::controlNotFound("Cancel").what());
    EXPECT_EQ(clicks(cancel), 0);
}

TEST_F(AcceptanceQueriesTest, PressesFindTheWholeLabelOnlyAndActAtOnce) {
    QWidget* shown = window("window");
    StyledButton* add = button(shown, "Add activity", QRect(10, 10, 120, 30));
    StyledButton* save = button(shown, "Save", QRect(10, 50, 120, 30));
    // A disabled button is still found by its label: the press returns normally and only the click
    // count shows that nothing happened.
    save->setEnabled(false);
    // A plain Qt button beside the fixture's own kind, to show that both treat a press while
    // disabled alike.
    auto* export_ = new QPushButton(QStringLiteral("Export"), shown);
    export_->setGeometry(10, 90, 120, 30);
    export_->setEnabled(false);
    export_->show();
    settle();

    // Found: pressed before the call returns.
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Add activity"); }), "pressed");
    EXPECT_EQ(clicks(add), 1);
    EXPECT_EQ(outcome([] { pressControlWithLabel("Add activity"); }), "pressed");
    EXPECT_EQ(clicks(add), 2);
    // Missing.
    EXPECT_EQ(outcome([] { pressControlWithLabel("Remove activity"); }),
              ApplicationAcceptanceError::controlNotFound("Remove activity").what());
    // Disabled: our buttons, as a plain button, keep the press, which does nothing.
    int exports = 0;
    QObject::connect(export_, &QPushButton::clicked, [&exports] { ++exports; });
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Save"); }), "pressed");
    EXPECT_EQ(outcome([] { pressControlWithLabel("Save"); }), "pressed");
    // Two presses were accepted above, yet neither became a click.
    EXPECT_EQ(clicks(save), 0);
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Export"); }), "pressed");
    EXPECT_EQ(exports, 0);
    // A label only a longer label contains: no press finds it, though the labelled search does.
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Add"); }),
              ApplicationAcceptanceError::controlNotFound("Add").what());
    EXPECT_EQ(outcome([] { pressControlWithLabel("Add"); }), ApplicationAcceptanceError::controlNotFound("Add").what());
    // Unchanged at two, so the failed searches for "Add" did not press "Add activity" on the way.
    EXPECT_EQ(clicks(add), 2);
    // The labelled search accepts "Add" as a part of "Add activity"; "Save" and "Export" do not
    // contain it.
    ASSERT_EQ(labeledElements("Add").size(), 1u);
    EXPECT_EQ(labeledElements("Add").front().labels().first(), QStringLiteral("Add activity"));
}

TEST_F(AcceptanceQueriesTest, PlainButtonsClickBeforeThePressReturns) {
    QWidget* shown = window("window");
    auto* plain = new QPushButton(QStringLiteral("Plain"), shown);
    plain->setObjectName(QStringLiteral("plain"));
    plain->setGeometry(10, 10, 100, 30);
    plain->show();
    int clicked = 0;
    QObject::connect(plain, &QPushButton::clicked, [&clicked] { ++clicked; });
    settle();

    // No settling between press and count: a click that was merely queued would still read 0 on
    // the next line.
    pressControlWithIdentifier("plain");
    EXPECT_EQ(clicked, 1);
    pressControlWithExactLabel("Plain");
    EXPECT_EQ(clicked, 2);
}

TEST_F(AcceptanceQueriesTest, LabelsAndTextsMatchAfterCanonicalComposition) {
    QWidget* shown = window("window");
    // Written as a plain e followed by the combining acute accent U+0301, five characters in all,
    // where the composed word searched for below has four.
    StyledButton* decomposed = button(shown, "Cafe\u0301", QRect(10, 10, 120, 30));
    settle();

    EXPECT_EQ(outcome([] { pressControlWithExactLabel("Caf\u00e9"); }), "pressed");
    EXPECT_EQ(clicks(decomposed), 1);
    // Partial matching composes first too: the composed é does not occur in the label as it was
    // written.
    EXPECT_THAT(labeledElements("f\u00e9"), Not(IsEmpty()));
    // Case counts.
    EXPECT_EQ(outcome([] { pressControlWithExactLabel("CAF\u00c9"); }),
              ApplicationAcceptanceError::controlNotFound("CAF\u00c9").what());
}

TEST_F(AcceptanceQueriesTest, AnEmptyValueIsALabelButNoText) {
    QWidget* shown = window("window");
    QLineEdit* empty = field(shown, "", "empty-field");
    // The placeholder gives the field a text of its own although its value is empty.
    empty->setPlaceholderText(QStringLiteral("Activity name"));
    auto* check = new QCheckBox(QStringLiteral("Reduce motion"), shown);
    check->setObjectName(QStringLiteral("check"));
    check->setGeometry(10, 100, 200, 30);
    // Checked, so its value is the number 1, which the search for a text field holding "1" below
    // must not mistake for text.
    check->setChecked(true);
    check->show();
    settle();

    const auto elements = elementsByAccessibilityIdentifier({"empty-field", "check"});
    // One label that is empty, not an empty list: the value counts even without characters.
    EXPECT_THAT(elementLabels(elements.at("empty-field")), ElementsAre(""));
    // A check box's value is a number: no label, no text from it.
    EXPECT_THAT(elementLabels(elements.at("check")), ElementsAre("Reduce motion"));
    const std::vector<std::string> texts = allTexts();
    // The same empty value is dropped when texts are collected, unlike in the label list above.
    EXPECT_THAT(texts, Not(Contains("")));
    EXPECT_THAT(texts, Contains("Activity name"));
    EXPECT_THAT(texts, Contains("Reduce motion"));
    // A text field is found by its exact value only; the check box never, not even by a number's text.
    EXPECT_EQ(textField("").identifier(), QStringLiteral("empty-field"));
    EXPECT_EQ(outcome([] { textField("1"); }), AcceptanceAccessibilityError::textFieldNotFound("1").what());
}

TEST_F(AcceptanceQueriesTest, IdentifiersResolveToTheFirstElementInWalkOrderInOneQuery) {
    QWidget* shown = window("window");
    StyledButton* first = button(shown, "First", QRect(10, 10, 120, 30));
    // Both buttons get the same identifier on purpose; the one created first comes first in the
    // walk.
    first->setObjectName(QStringLiteral("twin"));
    StyledButton* second = button(shown, "Second", QRect(10, 50, 120, 30));
    second->setObjectName(QStringLiteral("twin"));
    settle();

    // Asking for no identifiers gives an empty map.
    EXPECT_TRUE(elementsByAccessibilityIdentifier({}).empty());
    const auto found = elementsByAccessibilityIdentifier({"twin", "nobody", "window"});
    // "twin" and "window" are found; "nobody" is left out of the map without an error, whereas
    // pressing it throws.
    EXPECT_EQ(found.size(), 2u);
    EXPECT_EQ(found.at("twin").labels().first(), QStringLiteral("First"));
    pressControlWithIdentifier("twin");
    EXPECT_EQ(clicks(first), 1);
    EXPECT_EQ(clicks(second), 0);
    EXPECT_EQ(outcome([] { pressControlWithIdentifier("nobody"); }),
              ApplicationAcceptanceError::controlNotFound("nobody").what());
}

TEST_F(AcceptanceQueriesTest, GeometryReadsTellAMissingValueFromAnElementThatIsGone) {
    QWidget* shown = window("window", QRect(200, 150, 600, 400));
    StyledButton* placed = button(shown, "Placed", QRect(20, 30, 120, 40));
    placed->setObjectName(QStringLiteral("placed"));
    // A button without width or height has no usable frame, which serves as the missing value
    // below.
    StyledButton* empty = button(shown, "Empty", QRect(20, 100, 0, 0));
    empty->setObjectName(QStringLiteral("empty"));
    QLineEdit* text = field(shown, "Reading", "text");
    // Three characters from index 2, the "adi" of "Reading"; the range read back is start and
    // length.
    text->setSelection(2, 3);
    settle();

    const auto elements = elementsByAccessibilityIdentifier({"placed", "empty", "text"});
    // The caller supplies the error to throw when a value is missing; these first reads succeed
    // and do not use it.
    const auto unavailable = AcceptanceAccessibilityError::applicationRegionFrameUnavailable("placed");
    // Positions are on screen: the window's corner plus the button's offset, 200 + 20 = 220 and
    // 150 + 30 = 180.
    EXPECT_EQ(renderedPosition(elements.at("placed"), unavailable), QPointF(220, 180));
    EXPECT_EQ(renderedSize(elements.at("placed"), unavailable), QSizeF(120, 40));
    EXPECT_EQ(selectedTextRange(elements.at("text")), (AccessibilityRange{2, 3}));

    const auto missing = AcceptanceAccessibilityError::applicationRegionFrameUnavailable("empty");
    // The element still exists but has no position, so the error passed in comes back unchanged.
    EXPECT_EQ(outcome([&] { renderedPosition(elements.at("empty"), missing); }), missing.what());
    EXPECT_EQ(outcome([&] { selectedTextRange(elements.at("placed")); }),
              AcceptanceAccessibilityError::textFieldSelectionUnavailable().what());

    // An element kept across its widget's end reads as gone, never as a dangling pointer.
    const AccessibilityElement kept = elements.at("placed");
    // Destroys the widget while the element copied above lives on, and the reads below use just
    // that copy.
    delete placed;
    const std::string gone = AcceptanceAccessibilityError::queryFailed(AccessibilityResult::invalidUIElement).what();
    // The failed query is reported instead of the error passed in, so a vanished element is not
    // taken for one without a size.
    EXPECT_EQ(outcome([&] { renderedSize(kept, unavailable); }), gone);
    EXPECT_EQ(outcome([&] { attributeNames(kept); }), gone);
    Visited visited;
    std::vector<std::string> texts;
    // Collecting texts fails the same way rather than returning quietly with an empty list.
    EXPECT_EQ(outcome([&] { collectAccessibilityTexts(kept, visited, texts); }), gone);
}

} // namespace
