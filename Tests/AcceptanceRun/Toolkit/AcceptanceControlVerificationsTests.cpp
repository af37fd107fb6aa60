/*
 * Runs the toolkit's control checks against one window of widgets and compares what they throw
 * with the expected error texts. SetUp builds and settles the window first, because the checks
 * receive just a label or an identifier and must find the widgets on screen themselves. outcome()
 * turns a throw or a normal return into a string, so passing and failing rows of the table compare
 * the same way. Click counts are read once the table has run, and a second test looks at the focus
 * a check leaves behind.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Toolkit/AcceptanceControlVerifications.h"
#include "Acceptance/Toolkit/AcceptanceQueries.h"
#include "AcceptanceRun/Support/WidgetFixture.h"

#include <QLabel>
#include <functional>
#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using Error = AcceptanceAccessibilityError;

// What a check throws: the debug text of the error, or "passed".
std::string outcome(const std::function<void()>& check) {
    try {
        // The two error types are unrelated as far as this helper goes, so each has its own
        // handler; an exception of another kind is not turned into text and fails the test
        // instead.
        check();
    } catch (const ApplicationAcceptanceError& error) {
        return error.what();
    } catch (const AcceptanceAccessibilityError& error) {
        return error.what();
    }
    return "passed";
}

// Takes the wording from the error's own factory, so the table holds no copy of the message that
// could drift from it.
std::string notFound(const std::string& text) {
    return ApplicationAcceptanceError::controlNotFound(text).what();
}

// One window holding every kind of element the checks meet: a static day, a pressable day, focusable and
// unfocusable buttons, disabled buttons alone and beside an enabled twin, and elements with and without help.
class AcceptanceControlVerificationsTest : public WidgetFixture {
protected:
    void SetUp() override {
        WidgetFixture::SetUp();
        QWidget* shown = window("window", QRect(100, 100, 800, 600));
        auto* day = new QLabel(QStringLiteral("Date, March 20, 2026"), shown);
        day->setGeometry(10, 10, 200, 20);
        // The window is already visible, and Qt keeps a child added to a visible parent hidden
        // until it is shown explicitly.
        day->show();
        button(shown, "Date, March 21, 2026", QRect(10, 40, 200, 30));
        button(shown, "Open settings", QRect(10, 80, 120, 30));
        StyledButton* unfocusable = button(shown, "Unfocusable", QRect(10, 120, 120, 30));
        unfocusable->setFocusPolicy(Qt::NoFocus);
        m_disabled = button(shown, "Complete, Reading", QRect(10, 160, 160, 30));
        m_disabled->setEnabled(false);
        // Made before the enabled button of the same label, so a check that stopped at the first
        // match would wrongly pass.
        m_twinDisabled = button(shown, "Partial, Reading", QRect(10, 200, 160, 30));
        m_twinDisabled->setEnabled(false);
        button(shown, "Partial, Reading", QRect(10, 240, 160, 30));
        auto* caption = new QLabel(QStringLiteral("Caption only"), shown);
        caption->setGeometry(10, 280, 200, 20);
        caption->show();
        button(shown, "Helpful", QRect(300, 10, 120, 30))->setObjectName(QStringLiteral("helpful"));
        StyledButton* plain = button(shown, "Plain", QRect(300, 50, 120, 30));
        // Leaves this button without help text, for the row where verifyNoHelp passes; "helpful"
        // keeps what button() gave it.
        plain->setAccessibleLabel(QStringLiteral("Plain"), QString());
        plain->setObjectName(QStringLiteral("plain"));
        settle();
    }

    // Kept as pointers because the twins share one label, so the label could not tell whose clicks
    // are being counted.
    StyledButton* m_disabled = nullptr;
    StyledButton* m_twinDisabled = nullptr;
};

TEST_F(AcceptanceControlVerificationsTest, EachCheckPassesOrThrowsItsFirstFailure) {
    struct Case {
        std::string name;
        std::function<void()> check;
        std::string expected;
    };
    // The expected texts are computed while the table is built, before a single check has run.
    const Case cases[] = {
        {"static later day", [] { verifyNonEditableDate("Date, March 20, 2026"); }, "passed"},
        {"pressable later day", [] { verifyNonEditableDate("Date, March 21, 2026"); },
         Error::futureDateIsEditable("Date, March 21, 2026").what()},
        // Containment: the static day and the pressable one both contain the text; the button decides.
        {"contained day", [] { verifyNonEditableDate("March 2"); }, Error::futureDateIsEditable("March 2").what()},
        {"missing day", [] { verifyNonEditableDate("Date, May 1, 2026"); }, notFound("Date, May 1, 2026")},

        {"focusable", [] { verifyKeyboardFocus("Open settings"); }, "passed"},
        {"unfocusable", [] { verifyKeyboardFocus("Unfocusable"); },
         Error::controlNotKeyboardFocusable("Unfocusable").what()},
        // Exact labels only.
        {"partial label", [] { verifyKeyboardFocus("Open"); }, notFound("Open")},

        {"disabled", [] { verifyDisabledControl("Complete, Reading"); }, "passed"},
        {"enabled", [] { verifyDisabledControl("Open settings"); }, Error::controlNotDisabled("Open settings").what()},
        {"disabled then enabled twin", [] { verifyDisabledControl("Partial, Reading"); },
         Error::controlNotDisabled("Partial, Reading").what()},
        // A static text reports no enabled state, so nothing is there to check.
        {"static text only", [] { verifyDisabledControl("Caption only"); }, notFound("Caption only")},
        {"missing control", [] { verifyDisabledControl("Nothing"); }, notFound("Nothing")},

        {"empty help", [] { verifyNoHelp("plain"); }, "passed"},
        {"help", [] { verifyNoHelp("helpful"); }, Error::unexpectedHelp("helpful").what()},
        {"missing identifier", [] { verifyNoHelp("nowhere"); }, notFound("nowhere")},
    };
    // All rows share the one window and run in this order, so a check that left a widget changed
    // could disturb a later row; the name in the message tells which row failed.
    for (const Case& item : cases) {
        EXPECT_EQ(outcome(item.check), item.expected) << item.name;
    }
    // Disabled controls were pressed and swallowed it; the first twin was pressed before the second failed.
    EXPECT_EQ(clicks(m_disabled), 0);
    EXPECT_EQ(clicks(m_twinDisabled), 0);
}

TEST_F(AcceptanceControlVerificationsTest, AFocusCheckGivesTheFocusBack) {
    verifyKeyboardFocus("Open settings");
    const std::vector<AccessibilityElement> elements = labeledElements("Open settings");
    // front() on an empty vector is undefined, so the test has to stop here if the label finds
    // nothing.
    ASSERT_FALSE(elements.empty());
    const AccessibilityRead read = elements.front().attribute(AccessibilityAttribute::focused);
    const double* focused = read.as<double>();
    // Focus reads as a number: a missing number and 0 both count as not focused, and a different
    // value means the check kept the focus.
    EXPECT_TRUE(focused == nullptr || *focused == 0);
}

} // namespace
