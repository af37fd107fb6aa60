/*
 * Drives the toolkit's simulated input against real widgets: setting text fields, choosing
 * colours, pressing Escape and clicking by position. Small recording widgets note what reached
 * them, so the tests check the delivered event and not just that a call returned. Asynchronous
 * calls return a task that awaitTask runs to its end, with pauses spent on a fake clock. Failures
 * are compared as error texts through outcome(). Windows must be settled before input is sent,
 * since the targets are found and hit by their place on screen.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Toolkit/AcceptanceInput.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "AcceptanceRun/Support/WidgetFixture.h"
#include "Core/ActivityPreset.h"
#include "Support/EventLoop.h"
#include "Views/Widgets/ColorWell.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpressionValidator>
#include <QWindow>
#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using testing::ElementsAre;
using testing::IsEmpty;

// Records where it was pressed, in its own coordinates.
class PressTarget : public QWidget {
public:
    using QWidget::QWidget;
    std::vector<QPointF> presses;
    int releases = 0;

protected:
    // Not calling the base class leaves the event accepted, so Qt does not pass the press on to
    // the parent widget.
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position()); }
    void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// The test sets by hand whether this well is active, and the well only records the colours
// offered, which shows whether a colour went here or to the panel.
class FakeColorWell : public QWidget, public ColorWell {
public:
    using QWidget::QWidget;
    bool active = false;
    std::vector<QColor> chosen;

    bool isColorWellActive() const override { return active; }
    void chooseWellColor(const QColor& color) override { chosen.push_back(color); }
};

// Every Escape key press some object of ours received.
class EscapeRecorder : public QObject {
public:
    std::vector<QObject*> receivers;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The type is tested first because the cast to QKeyEvent is valid for key events alone.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            receivers.push_back(watched);
        }
        // Returning false lets the event travel on, so recording does not change where Escape ends
        // up.
        return false;
    }
};

class AcceptanceInputTest : public WidgetFixture {
protected:
    FakeTiming clock;

    // Preset errors are handled too, because a badly written colour is reported with that type and
    // not with the toolkit's own.
    template <typename Action> static std::string outcome(Action action) {
        try {
            action();
        } catch (const ApplicationAcceptanceError& error) {
            return error.what();
        } catch (const AcceptanceAccessibilityError& error) {
            return error.what();
        } catch (const ActivityPresetManagementError& error) {
            return error.what();
        }
        return "done";
    }

    PressTarget* target(QWidget* parent, const char* identifier, QRect geometry) {
        auto* made = new PressTarget(parent);
        made->setObjectName(QString::fromLatin1(identifier));
        made->setGeometry(geometry);
        // Needed because the parent window is already on screen when the target is added.
        made->show();
        return made;
    }
};

TEST_F(AcceptanceInputTest, ATextFieldTakesTheWholeValueIsConfirmedAndLeftUnfocused) {
    QWidget* shown = window("window");
    QLineEdit* name = field(shown, "Old name", "name");
    int returns = 0;
    // QLineEdit emits this signal on Return, so the count tells a confirmed value from one that
    // was merely entered.
    QObject::connect(name, &QLineEdit::returnPressed, [&returns] { ++returns; });
    settle();

    const Task<AccessibilityElement> set =
        setTextFieldValueWithCurrentValue("Old name", "Reading", true, clock.timing());
    // The result is the element found by its old value; after the change, "Old name" would no
    // longer find it.
    EXPECT_EQ(awaitTask(set).identifier(), QStringLiteral("name"));
    EXPECT_EQ(name->text(), QStringLiteral("Reading"));
    EXPECT_EQ(returns, 1);
    EXPECT_FALSE(name->hasFocus());

    // Awaiting the finished task again yields the same element, which lets the second value be set
    // without a new search.
    const Task<void> uncommitted = setTextFieldValue(awaitTask(set), "Walk", false, clock.timing());
    awaitTask(uncommitted);
    EXPECT_EQ(name->text(), QStringLiteral("Walk"));
    // Still one: with false as the confirming argument, the new text arrives without Return.
    EXPECT_EQ(returns, 1);

    EXPECT_EQ(outcome([&] { awaitTask(setTextFieldValueWithCurrentValue("Nothing", "x", true, clock.timing())); }),
              AcceptanceAccessibilityError::textFieldNotFound("Nothing").what());
}

TEST_F(AcceptanceInputTest, AValueTheFieldRefusesTimesOutAndLeavesItFocused) {
    QWidget* shown = window("window");
    QLineEdit* digits = field(shown, "12", "digits");
    // Accepts digits only, so the field never comes to hold "letters" and the wait for that value
    // cannot succeed.
    digits->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), digits));
    // A widget reports focus only while its window is active, and the test checks the focus at the
    // end.
    shown->activateWindow();
    settle();

    const Task<AccessibilityElement> set = setTextFieldValueWithCurrentValue("12", "letters", true, clock.timing());
    EXPECT_EQ(outcome([&] { awaitTask(set); }), AcceptanceAccessibilityError::interactionTimedOut().what());
    // These eight seconds pass on the fake clock, not in real time.
    EXPECT_GE(clock.slept, std::chrono::seconds(8));
    EXPECT_EQ(digits->text(), QStringLiteral("12"));
    EXPECT_TRUE(digits->hasFocus());
}

TEST_F(AcceptanceInputTest, APaletteColourPressesItsSwatchHoweverItIsWritten) {
    QWidget* shown = window("window");
    StyledButton* lavender = button(shown, "Choose activity color, Lavender, New activity", QRect(10, 10, 40, 40));
    StyledButton* panel = button(shown, "Open system color panel, New activity", QRect(60, 10, 40, 40));
    settle();

    // With or without the hash and in either case, the three spellings mean one colour and press
    // the same swatch, hence three clicks.
    for (const char* written : {"#9B8ED0", "9b8ed0", "#9b8Ed0"}) {
        EXPECT_EQ(outcome([&] { chooseColor(written, "New activity"); }), "done") << written;
    }
    EXPECT_EQ(clicks(lavender), 3);
    // Not a colour: checked before anything is pressed.
    for (const char* written : {"#9B8ED", "#9B8ED00", "#12345G", "##9B8ED0"}) {
        // The spellings have five digits, seven digits, a letter that is not hexadecimal, and a
        // doubled hash.
        EXPECT_EQ(outcome([&] { chooseColor(written, "New activity"); }),
                  ActivityPresetManagementError::invalidColor().what())
            << written;
    }
    EXPECT_EQ(clicks(lavender), 3);
    // A palette colour is settled by its swatch alone, so the button for the colour panel is never
    // pressed.
    EXPECT_EQ(clicks(panel), 0);
    // A swatch of another editor is not this one's.
    EXPECT_EQ(outcome([&] { chooseColor("#9B8ED0", "Reading"); }),
              ApplicationAcceptanceError::controlNotFound("Choose activity color, Lavender, Reading").what());
}

TEST_F(AcceptanceInputTest, AnyOtherColourGoesToTheActiveWellElseToTheColourPanel) {
    QWidget* shown = window("window");
    StyledButton* open = button(shown, "Open system color panel, New activity", QRect(60, 10, 40, 40));
    auto* well = new FakeColorWell(shown);
    well->setGeometry(110, 10, 40, 40);
    well->show();
    QColorDialog colorPanel;
    // Keeps the dialog a Qt widget instead of a platform dialog, so it can be shown and inspected
    // like the other windows.
    colorPanel.setOption(QColorDialog::DontUseNativeDialog, true);
    std::vector<QColor> panelColors;
    QObject::connect(&colorPanel, &QColorDialog::currentColorChanged,
                     [&panelColors](const QColor& color) { panelColors.push_back(color); });
    colorPanel.show();
    settle();

    well->active = true;
    EXPECT_EQ(outcome([&] { chooseColor("123456", "New activity"); }), "done");
    // The panel's button is pressed even though the colour then goes to the well.
    EXPECT_EQ(clicks(open), 1);
    // Read in pairs of hexadecimal digits, "123456" gives red 0x12, green 0x34 and blue 0x56.
    EXPECT_THAT(well->chosen, ElementsAre(QColor(0x12, 0x34, 0x56)));
    EXPECT_THAT(panelColors, IsEmpty());
    EXPECT_FALSE(colorPanel.isVisible());

    // No well waits: the panel's followers take the colour.
    well->active = false;
    // The first choice closed the panel, so it has to be shown again for the second.
    colorPanel.show();
    settle();
    EXPECT_EQ(outcome([&] { chooseColor("#ABCDEF", "New activity"); }), "done");
    // Still the one colour from before: an inactive well is passed over.
    EXPECT_EQ(well->chosen.size(), 1u);
    EXPECT_THAT(panelColors, ElementsAre(QColor(0xAB, 0xCD, 0xEF)));
    EXPECT_FALSE(colorPanel.isVisible());

    // Setting the panel directly checks the spelling as well, without going through chooseColor.
    EXPECT_EQ(outcome([] { setSystemColorPanel("#"); }), ActivityPresetManagementError::invalidColor().what());
}

TEST_F(AcceptanceInputTest, EscapeGoesToTheActiveWindowElseTheMainWindowAndNeverOutside) {
    EscapeRecorder recorder;
    QApplication::instance()->installEventFilter(&recorder);
    QWidget* main = window("main");
    QWidget* other = window("other", QRect(800, 100, 300, 300));
    other->activateWindow();
    // Activation is asynchronous, so the test waits up to two seconds for it; pressing Escape too
    // soon could reach the other window.
    runEventLoopUntil([other] { return other->isActiveWindow(); }, std::chrono::seconds(2));

    pressEscape();
    ASSERT_FALSE(recorder.receivers.empty());
    // Qt hands a key event to the native window object before the widget inside it, so the first
    // receiver is the window handle.
    EXPECT_EQ(recorder.receivers.front(), static_cast<QObject*>(other->windowHandle()));

    // Nothing of ours on screen: no key goes anywhere.
    main->hide();
    other->hide();
    settle();
    // Drops what the first Escape left, so that a later entry could only come from the second one.
    recorder.receivers.clear();
    EXPECT_EQ(outcome([] { pressEscape(); }), AcceptanceAccessibilityError::keyboardEventUnavailable().what());
    EXPECT_THAT(recorder.receivers, IsEmpty());
    QApplication::instance()->removeEventFilter(&recorder);
}

TEST_F(AcceptanceInputTest, AnElementIsClickedHalfItsSizeInAtMostSixteenPoints) {
    QWidget* shown = window("window");
    PressTarget* narrow = target(shown, "narrow", QRect(10, 10, 10, 10));
    PressTarget* wide = target(shown, "wide", QRect(10, 40, 100, 60));
    // Outside its window: under no window of ours.
    target(shown, "outside", QRect(-90, -90, 40, 40));
    settle();

    clickElement("narrow");
    clickElement("wide");
    // Half of 10 is 5 on both axes, below the limit of sixteen.
    EXPECT_THAT(narrow->presses, ElementsAre(QPointF(5, 5)));
    EXPECT_EQ(narrow->releases, 1);
    // Halves of 50 and 30 are both cut to 16.
    EXPECT_THAT(wide->presses, ElementsAre(QPointF(16, 16)));
    // The target starts at 100 - 90 = 10 on screen, so its click point is 10 + 16 = 26 on both
    // axes, outside the window that begins at 100.
    EXPECT_EQ(outcome([] { clickElement("outside"); }), AcceptanceAccessibilityError::pointerEventUnavailable().what());
    EXPECT_EQ(outcome([] { clickElement("nobody"); }), ApplicationAcceptanceError::controlNotFound("nobody").what());
}

TEST_F(AcceptanceInputTest, APaddingClickGoesToTheSmallestWindowUnderItAndTheEarlierOfEqualOnes) {
    QWidget* large = window("large", QRect(100, 100, 600, 400));
    PressTarget* underneath = target(large, "underneath", QRect(350, 250, 100, 40));
    QWidget* small = window("small", QRect(140, 140, 200, 100));
    PressTarget* onTop = target(small, "on-top", QRect(5, 5, 100, 40));
    QWidget* twin = window("twin", QRect(100, 100, 600, 400));
    target(twin, "twin-target", QRect(400, 300, 100, 40));
    settle();

    // Awaits the click on the fake clock, then settles so that the press has arrived before it is
    // checked.
    const auto padding = [this](const char* identifier) {
        const Task<void> click = clickControlPadding(identifier, clock.timing());
        awaitTask(click);
        settle();
    };
    // The click point lies inside all three windows; at 200 by 100 the small one has the least
    // area.
    padding("on-top");
    // The point is 6 in from the left edge and halfway down: 40 / 2 = 20.
    EXPECT_THAT(onTop->presses, ElementsAre(QPointF(6, 20)));
    // The large window and its twin of equal size both lie under this one: the earlier window takes it.
    padding("underneath");
    EXPECT_THAT(underneath->presses, ElementsAre(QPointF(6, 20)));
    EXPECT_GE(clock.slept, paddingClickLeadTime + paddingClickSettleTime);

    // With the other two windows hidden, the small one is found at its new place, so the position
    // is read afresh for the click.
    small->move(1500, 900);
    large->hide();
    twin->hide();
    settle();
    EXPECT_EQ(outcome([&] { awaitTask(clickControlPadding("on-top", clock.timing())); }), "done");
    // The click point is now at x = -50 + 6 = -44 within the window, left of its edge, so no
    // window lies under it.
    onTop->move(-50, 5);
    settle();
    EXPECT_EQ(outcome([&] { awaitTask(clickControlPadding("on-top", clock.timing())); }),
              AcceptanceAccessibilityError::windowUnavailable().what());
}

} // namespace
