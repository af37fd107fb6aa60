/*
 * Drives the root view with key events and pointer clicks, then checks where focus lands, which
 * controls show a focus ring and what the runtime recorded. The fixture seeds numbered activities,
 * shows the window and sends each key to the widget that holds focus at that moment, so a test's
 * steps depend on the focus the previous step left. Tests walk to a control with Tab by its
 * identifier or label, press it, and compare the runtime's state and the focused control's name
 * with what is expected. Where focus may move some time after the event, the check is wrapped in
 * waitFor instead of being read at once.
 */
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"
#include "Views/Records/ActivityColorChooser.h"
#include "Views/Records/ActivityHomeView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Shell/CalendarDayCell.h"
#include "Views/Shell/CalendarHomeView.h"
#include "Views/Shell/CalendarMonthView.h"
#include "Views/Statistics/StatisticsView.h"
#include "Views/Widgets/StyledButton.h"

#include <QApplication>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <set>

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;

// Spells the object name of a day's cell, with no zero padding: 14 September 2026 gives
// "calendar-day:none:2026:9:14:ordinary". The words "none" and "ordinary" are fixed here, so a
// cell named with other words in those places is not found by it.
QString focusDayIdentifier(const CalendarDate& date) {
    return QStringLiteral("calendar-day:none:%1:%2:%3:ordinary").arg(date.year).arg(date.month).arg(date.day);
}

// A person at the keyboard: keys go to the focused widget, as the window system delivers them.
class KeyboardTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }

    // Seeding comes before show, so the activities are already stored when the view is built. They
    // are numbered from 1, and 0 leaves the store without any.
    void showWith(int activities, const CalendarDate& today = gregorianDay(2026, 9, 14)) {
        const auto config = configuration(today);
        seed(config, [activities](LocalPersistence& store) {
            for (int number = 1; number <= activities; ++number) {
                addActivity(store, number, gregorianDay(2026, 1, 1));
            }
        });
        show(config);
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // The focused control's identifier, else its label.
    static std::string focusName() {
        // With no focused widget the result is an empty string, so a comparison with a real name
        // simply fails instead of reading through a null pointer.
        const QWidget* widget = focused();
        if (widget == nullptr) {
            return {};
        }
        return (widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName()).toStdString();
    }

    // Sends a press and its release to one widget. Both go to the widget that had focus before the
    // press, even when the press moves focus elsewhere; with nothing focused, the window takes
    // them.
    void key(int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
        // The press may destroy its own target, for instance when it closes the layer the button
        // sits in. The guarded pointer turns null in that case and the release is skipped.
        QPointer<QWidget> target = focused() != nullptr ? focused() : &window();
        QKeyEvent press(QEvent::KeyPress, code, modifiers, text);
        QCoreApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, code, modifiers, text);
        if (!target.isNull()) {
            QCoreApplication::sendEvent(target, &release);
        }
        // This cost is paid for each key, and one tabTo can send 300 of them, so a longer wait
        // here slows the whole suite.
        settle(std::chrono::milliseconds(5));
    }

    void type(const QString& text) {
        for (const QChar character : text) {
            // Qt's codes for Latin letters and digits equal the upper-case character, so "u" goes
            // out as Key_U with the text "u". The text carries the case that a field inserts; no
            // Shift modifier is sent, even for a capital.
            key(character.toUpper().unicode(), Qt::NoModifier, QString(character));
        }
    }

    // Tab (or Backtab) until `name` holds focus; false when it never comes round.
    bool tabTo(const QString& name, bool backwards = false) {
        // The name is compared before each press, so a control that already has focus is found
        // with no key sent. The walk stops at the first control with that name, and the limit of
        // 300 presses ends it when focus circles without meeting one.
        const std::string wanted = name.toStdString();
        for (int presses = 0; presses < 300 && focusName() != wanted; ++presses) {
            key(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
        }
        return focusName() == wanted;
    }
    // Lets identifier and label constants be passed directly. It goes forwards; a backward walk
    // needs the QString form with its second argument.
    bool tabTo(std::string_view name) { return tabTo(qText(name)); }

    // The shown widget carrying `name` as identifier or label.
    QWidget* widget(const QString& name) {
        // Searches all descendants of the window and takes the first match, by identifier or label
        // alike. A hidden widget, or one inside a hidden parent, does not count. A miss records a
        // failure without ending the test, so a caller that goes on to use the pointer has to
        // check it for null.
        for (QWidget* candidate : window().findChildren<QWidget*>()) {
            if (candidate->isVisible() && (candidate->objectName() == name || candidate->accessibleName() == name)) {
                return candidate;
            }
        }
        ADD_FAILURE() << "no widget " << name.toStdString();
        return nullptr;
    }

    // Null is accepted because widget() has already reported the miss; the test then fails at its
    // next check instead of crashing here.
    void click(QWidget* target) {
        if (target == nullptr) {
            return;
        }
        clickOn(target, QRectF(target->rect()).center());
    }

    // Looked up afresh on each call, so no pointer is kept across a new show. The shell and the
    // calendar page have to exist when it is called.
    CalendarMonthView* monthView() { return root().primaryShell()->calendarPage()->monthView(); }

    // The index follows the row's label order, not the order of Tab: 0 records partial, 1 records
    // complete and 2 is the None choice. An index out of range throws.
    static std::string actionLabel(const VisibleDateInspectorRow& row, std::size_t index) {
        return row.actionLabels.at(index);
    }
};

// One continuous session in which each stage needs what the one before it left: the added activity
// is renamed, then recoloured, then recorded for today.
TEST_F(KeyboardTest, TheKeyboardAloneAddsRenamesAndRecoloursAnActivityAndRecordsADay) {
    showWith(0);

    // Page switches take focus into the new page.
    ASSERT_TRUE(tabTo(QStringLiteral("Activities")));
    key(Qt::Key_Space);
    // Both pages have a switch labelled "Activities", so the name alone could not tell whether
    // focus had moved. Asking whether the focused widget lies inside the activity page does.
    ASSERT_TRUE(waitFor([&] { return root().primaryShell()->activityPage()->isAncestorOf(focused()); }));
    EXPECT_EQ(focusName(), "Activities");

    // Add: the name field takes the typing, a swatch chosen keeps the focus, Return in the field saves.
    ASSERT_TRUE(tabTo(Label::addActivity));
    key(Qt::Key_Space);
    ASSERT_TRUE(runtime().activityPresetEditSession());
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(focused()) != nullptr; }));
    // The field's name ends in the identifier of the activity being edited, so it has to be built
    // while the edit session exists.
    const QString field = qText(Id::activityEditNamePrefix) +
                          QString::fromStdString(runtime().activityPresetEditSession()->id.uuidString());
    type(QStringLiteral("Run"));
    const auto& rose = ActivityPresetPalette::colors[2];
    // The swatch label still says "New activity" although "Run" has been typed into the field.
    const QString swatch =
        qText(Label::chooseActivityColorPrefix) + qText(rose.name) + QStringLiteral(", New activity");
    ASSERT_TRUE(tabTo(swatch));
    key(Qt::Key_Space);
    EXPECT_EQ(runtime().activityPresetEditSession()->colorHex, rose.hex);
    settle();
    EXPECT_EQ(focusName(), swatch.toStdString());
    // Return has to go to the name field to save; on the swatch it would choose the colour again
    // and leave the session open.
    ASSERT_TRUE(tabTo(field, true));
    key(Qt::Key_Return);
    ASSERT_FALSE(runtime().activityPresetEditSession());
    ASSERT_EQ(runtime().activityPresets().size(), 1u);
    const VisibleActivityPreset added = runtime().activityPresets().front();
    EXPECT_EQ(added.name, "Run");
    EXPECT_EQ(added.colorHex, rose.hex);
    // Focus stays on a live control: the new activity's row.
    const std::string row = std::string(Id::activityRowPrefix) + added.id.uuidString();
    EXPECT_EQ(focusName(), row);

    // Rename in the editor: the field has the caret at its end, Return saves.
    EXPECT_EQ(element(row).performAction(AccessibilityAction::press), AccessibilityResult::success);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(focused()) != nullptr; }));
    // Three presses remove the three letters of "Run". This needs the caret at the end: from the
    // start of the text Backspace would remove nothing and the name would become "WalkRun".
    for (int character = 0; character < 3; ++character) {
        key(Qt::Key_Backspace);
    }
    type(QStringLiteral("Walk"));
    key(Qt::Key_Return);
    ASSERT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(runtime().activityPresets().front().name, "Walk");
    // The editor that held focus is gone after saving, so focus must have moved to a control that
    // can still take keys.
    ASSERT_NE(focused(), nullptr);
    EXPECT_TRUE(focused()->isVisible() && focused()->isEnabled());

    // Recolour through the panel: Return on the custom control opens it, Return in it saves the edit.
    EXPECT_EQ(element(row).performAction(AccessibilityAction::press), AccessibilityResult::success);
    ASSERT_TRUE(waitFor([&] { return qobject_cast<QLineEdit*>(focused()) != nullptr; }));
    // The label now carries the saved name "Walk", so this step also depends on the rename having
    // worked.
    ASSERT_TRUE(tabTo(qText(Label::openSystemColorPanelPrefix) + QStringLiteral("Walk")));
    key(Qt::Key_Return);
    QColorDialog& panel = ActivityColorWell::panel();
    ASSERT_TRUE(panel.isVisible());
    ASSERT_NE(ActivityColorWell::activeWell(), nullptr);
    // In hexadecimal 10, 20 and 30 are 0A, 14 and 1E, which is the "#0A141E" expected after
    // saving.
    panel.setCurrentColor(QColor(10, 20, 30));
    // This asks the window for its own focus child, not the application for its focused widget,
    // because the colour panel is a separate window and may be the active one.
    EXPECT_NE(qobject_cast<QLineEdit*>(window().focusWidget()), nullptr);
    // Return as it reaches the panel once its own controls have passed it on.
    QKeyEvent panelReturn(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(&panel, &panelReturn);
    settle();
    ASSERT_FALSE(runtime().activityPresetEditSession());
    EXPECT_EQ(runtime().activityPresets().front().colorHex, "#0A141E");
    EXPECT_FALSE(panel.isVisible());

    // Record a day: Return opens it, the choices come first, Return records.
    window().activateWindow();
    ASSERT_TRUE(waitFor([&] { return window().isActiveWindow(); }));
    ASSERT_TRUE(tabTo(QStringLiteral("Calendar")));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return root().primaryShell()->calendarPage()->isAncestorOf(focused()); }));
    const CalendarDate today = gregorianDay(2026, 9, 14);
    ASSERT_TRUE(tabTo(focusDayIdentifier(today)));
    key(Qt::Key_Return);
    ASSERT_EQ(runtime().selectedCalendarDate(), today);
    // Opening the day places focus on the close button, which is why a single Tab below is enough
    // to reach the first choice.
    ASSERT_TRUE(waitFor([&] { return focusName() == Label::closeDailyRecords; }));
    // Kept as a copy, so its labels remain usable while later steps change the runtime.
    const VisibleDateInspectorRow inspected = runtime().dateInspector()->rows.at(0);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusName(), actionLabel(inspected, 2)) << "None comes first";
    ASSERT_TRUE(tabTo(QString::fromStdString(actionLabel(inspected, 1))));
    // The choice shows its keyboard focus.
    QWidget* complete = focused();
    // The control is drawn with focus and again without it; if the two images were equal, a person
    // could not see where the keyboard is. Focus is then given back, since the Return below goes
    // to the focused widget.
    const QImage withFocus = complete->grab().toImage();
    complete->clearFocus();
    EXPECT_NE(complete->grab().toImage(), withFocus);
    complete->setFocus(Qt::TabFocusReason);
    key(Qt::Key_Return);
    ASSERT_EQ(runtime().activityRecords().size(), 1u);
    EXPECT_EQ(runtime().activityRecords().front().completionLevel, CompletionLevel::complete);
    EXPECT_EQ(runtime().activityRecords().front().date, today);
    // Recording leaves the day open. Escape closes it, and focus is expected on the cell that
    // opened it.
    EXPECT_TRUE(pressEscape());
    EXPECT_TRUE(waitFor([&] { return focusName() == focusDayIdentifier(today).toStdString(); }));
}

// Runs a table of openers and ways to close through one shown window. Each case has to leave its
// layer closed and both activities in place, because the next case starts from that state.
TEST_F(KeyboardTest, ClosingALayerByAnyPathGivesFocusBackToTheControlThatOpenedIt) {
    // The choices are Escape, Space on the control that received focus at opening, Space on a
    // named control, and a click on a named widget. The first two do not read the closer, so their
    // cases leave it empty.
    enum class Close { escape, keyOnFocused, keyOn, clickOn };
    struct Case {
        PrimaryPage page;
        QString opener;
        std::function<bool(ApplicationRuntime&)> isUp;
        Close close;
        QString closer;
    };
    const auto settings = [](ApplicationRuntime& runtime) { return runtime.isSettingsPresented(); };
    const auto deletion = [](ApplicationRuntime& runtime) {
        return runtime.activityPresetDeletionConfirmation().has_value();
    };
    const auto preview = [](ApplicationRuntime& runtime) { return runtime.isShareImagePreviewPresented(); };
    const auto day = [](ApplicationRuntime& runtime) { return runtime.selectedCalendarDate().has_value(); };
    // Focus inside the deletion question starts on Cancel, so the case that presses Space at once
    // keeps Activity 1. Were it to start on the confirming button, the next case would no longer
    // find this opener.
    const QString deleteFirst = QStringLiteral("Delete activity, Activity 1");
    const QString firstDay = focusDayIdentifier(gregorianDay(2026, 9, 1));
    const std::vector<Case> cases{
        {PrimaryPage::calendar, qText(Id::settingsAction), settings, Close::escape, {}},
        {PrimaryPage::calendar, qText(Id::settingsAction), settings, Close::keyOnFocused, {}},
        {PrimaryPage::calendar, qText(Id::settingsAction), settings, Close::keyOn, qText(Id::settingsCancel)},
        {PrimaryPage::calendar, qText(Id::settingsAction), settings, Close::clickOn, qText(Id::settingsBackdrop)},
        {PrimaryPage::activity, deleteFirst, deletion, Close::escape, {}},
        {PrimaryPage::activity, deleteFirst, deletion, Close::keyOnFocused, {}},
        {PrimaryPage::activity, deleteFirst, deletion, Close::clickOn, qText(Id::activityDeletionBackdrop)},
        {PrimaryPage::calendar, qText(Id::shareImageAction), preview, Close::keyOnFocused, {}},
        {PrimaryPage::calendar, firstDay, day, Close::escape, {}},
        {PrimaryPage::calendar, firstDay, day, Close::keyOn, QStringLiteral("Done recording")},
        {PrimaryPage::calendar, firstDay, day, Close::clickOn, qText(Id::dateInspectorBackdrop)},
    };
    showWith(2);
    for (const Case& item : cases) {
        // The close way appears as its number in the enum: an Escape case reads "closed by 0", a
        // click "closed by 3".
        SCOPED_TRACE(item.opener.toStdString() + " closed by " + std::to_string(static_cast<int>(item.close)) + " " +
                     item.closer.toStdString());
        runtime().select(item.page);
        settle();
        ASSERT_TRUE(tabTo(item.opener));
        key(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return item.isUp(runtime()); }));
        // Focus is placed inside the layer.
        ASSERT_TRUE(waitFor([&] {
            return focused() != nullptr && !widget(item.opener)->isAncestorOf(focused()) &&
                   focusName() != item.opener.toStdString();
        }));
        switch (item.close) {
        case Close::escape:
            pressEscape();
            break;
        case Close::keyOnFocused:
            key(Qt::Key_Space);
            break;
        case Close::keyOn:
            ASSERT_TRUE(tabTo(item.closer));
            key(Qt::Key_Space);
            break;
        case Close::clickOn:
            click(widget(item.closer));
            break;
        }
        EXPECT_TRUE(waitFor([&] { return !item.isUp(runtime()); }));
        // Waits for the opener's name to return, then prints the control that holds focus if it
        // never does.
        EXPECT_TRUE(waitFor([&] { return focusName() == item.opener.toStdString(); })) << "focus on " << focusName();
    }

    // The clearing confirmation inside settings goes back to its card; settings stay open.
    runtime().select(PrimaryPage::calendar);
    settle();
    ASSERT_TRUE(tabTo(Id::settingsAction));
    key(Qt::Key_Space);
    // Settings are opened once, before the loop. Each round therefore relies on the previous one
    // having closed the confirmation alone, with settings still up and the card focused again.
    for (const Close close : {Close::escape, Close::keyOn, Close::clickOn}) {
        ASSERT_TRUE(tabTo(Id::historyClearingHistoryOnly));
        key(Qt::Key_Space);
        ASSERT_TRUE(waitFor([&] { return runtime().isHistoryClearingConfirmationPresented(); }));
        if (close == Close::escape) {
            pressEscape();
        } else if (close == Close::keyOn) {
            ASSERT_TRUE(tabTo(Id::historyClearingCancel));
            key(Qt::Key_Space);
        } else {
            click(widget(qText(Id::settingsConfirmationBackdrop)));
        }
        EXPECT_FALSE(runtime().isHistoryClearingConfirmationPresented());
        EXPECT_TRUE(runtime().isSettingsPresented());
        EXPECT_TRUE(waitFor([&] { return focusName() == Id::historyClearingHistoryOnly; })) << static_cast<int>(close);
    }
    // With the confirmation gone, this Escape closes settings, so the page below can be reached by
    // Tab.
    pressEscape();

    // A confirmed deletion takes its opener away: focus lands on a live control of the page.
    runtime().select(PrimaryPage::activity);
    settle();
    ASSERT_TRUE(tabTo(deleteFirst));
    key(Qt::Key_Space);
    // Focus starts on Cancel, so deleting takes a deliberate move to the confirming button. One of
    // the two activities then remains.
    ASSERT_TRUE(waitFor([&] { return focusName() == Id::activityDeletionCancel; }));
    ASSERT_TRUE(tabTo(Id::activityDeletionConfirm));
    key(Qt::Key_Space);
    ASSERT_EQ(runtime().activityPresets().size(), 1u);
    // The opener no longer exists, so no particular control is named here; anything visible and
    // enabled inside the activity page will do.
    EXPECT_TRUE(waitFor([&] {
        return focused() != nullptr && focused()->isVisible() && focused()->isEnabled() &&
               root().primaryShell()->activityPage()->isAncestorOf(focused());
    }));
}

// Moves one month on from 3 September and one month back from 1 October. In both directions, no
// cell may keep the focused look merely because it stands where the focused day stood.
TEST_F(KeyboardTest, TheFocusedDayLookFollowsTheDateNotTheCellsPlaceWhenTheMonthChanges) {
    struct Case {
        CalendarDate today;
        CalendarDate focusedDay;
        std::string_view monthAction;
    };
    for (const Case& item : {Case{gregorianDay(2026, 9, 14), gregorianDay(2026, 9, 3), Id::nextMonthAction},
                             Case{gregorianDay(2026, 10, 20), gregorianDay(2026, 10, 1), Id::previousMonthAction}}) {
        SCOPED_TRACE(focusDayIdentifier(item.focusedDay).toStdString());
        // The clock is set before showing, so that it agrees with the today handed to the
        // configuration. Each case builds its own view.
        now = noonOf(item.today.year, item.today.month, item.today.day);
        showWith(0, item.today);
        ASSERT_TRUE(tabTo(focusDayIdentifier(item.focusedDay)));
        key(Qt::Key_Return);
        ASSERT_TRUE(runtime().selectedCalendarDate());
        // Opening and closing the day first puts focus back on its cell, so the month changes
        // while the view really has a focused date.
        pressEscape();
        ASSERT_TRUE(waitFor([&] { return monthView()->focusedDate() == item.focusedDay; }));

        // The month moves by a pointer press, which takes no focus.
        press(item.monthAction);
        // Without this, a press that failed to change the month would be reported as a problem
        // with the cells.
        ASSERT_NE(runtime().selectedMonth().month, item.focusedDay.month);
        for (const CalendarDayCell* cell : monthView()->cells()) {
            EXPECT_FALSE(cell->isFocusedCell()) << focusDayIdentifier(cell->day().date).toStdString();
        }
        EXPECT_FALSE(monthView()->focusedDate());
    }
}

// Return opens a day only up to today. Tab stops at every day of the month up to today and at none after it; and a
// day that turns later than today under the focus while the window is away (the person's clock went back a day)
// neither gets the focus back with the window nor opens on a key.
TEST_F(KeyboardTest, ReturnOpensNoDayAfterToday) {
    const CalendarDate today = gregorianDay(2026, 9, 14);
    auto config = configuration(today);
    // Today has to follow the test's clock here, because the second half moves that clock back and
    // expects the published date to change.
    config.usesSystemToday = true;
    config.reduceMotionOverride = true;
    show(config);

    // Once round the window.
    std::set<std::string> stops;
    ASSERT_TRUE(tabTo(QStringLiteral("Calendar")));
    // The round ends when focus is on "Calendar" again; 200 presses is the limit if it never gets
    // there.
    for (int presses = 0; presses < 200; ++presses) {
        key(Qt::Key_Tab);
        if (focusName() == "Calendar") {
            break;
        }
        if (const std::string name = focusName(); name.starts_with("calendar-day:")) {
            stops.insert(name);
            // Each day is opened, closed with Escape and awaited until it holds focus again.
            // Without that wait the next Tab could start from another control, and days would be
            // missing from the set.
            key(Qt::Key_Return);
            if (runtime().selectedCalendarDate()) {
                // This compares the day of the month alone; the full identifiers compared after
                // the loop settle the month and year.
                EXPECT_LE(runtime().selectedCalendarDate()->day, today.day) << name;
                key(Qt::Key_Escape);
                ASSERT_FALSE(runtime().selectedCalendarDate());
                ASSERT_TRUE(waitFor([&] { return focusName() == name; }));
            } else {
                ADD_FAILURE() << "Return did not open " << name;
            }
        }
    }
    std::set<std::string> openable;
    // Builds the names of 1 to 14 September. Comparing whole sets fails both for a day that Tab
    // skipped and for a later day, such as the 15th, where it stopped.
    for (int day = 1; day <= 14; ++day) {
        openable.insert(focusDayIdentifier(gregorianDay(2026, 9, day)).toStdString());
    }
    EXPECT_EQ(stops, openable);

    ASSERT_TRUE(tabTo(focusDayIdentifier(today)));
    // A second top-level window takes activation away, so the date changes while the main window
    // is not active.
    QWidget elsewhere;
    elsewhere.resize(200, 100);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(waitFor([&] { return elsewhere.isActiveWindow(); }));
    // The clock goes back one day while the 14th is the focused cell, which makes that cell a day
    // after today. Moving the clock is not enough; refreshToday publishes the new date, and the
    // check below confirms it before the window returns.
    now = noonOf(2026, 9, 13);
    runtime().refreshToday();
    ASSERT_EQ(runtime().dateFreshness().publishedDate(), gregorianDay(2026, 9, 13));
    elsewhere.hide();
    window().activateWindow();
    ASSERT_TRUE(waitFor([&] { return window().isActiveWindow(); }));
    EXPECT_NE(focusName(), focusDayIdentifier(today).toStdString());
    // Both keys go to whatever has focus after the return, or to the window if nothing has, and
    // neither may open a day.
    for (const int code : {Qt::Key_Return, Qt::Key_Space}) {
        key(code, Qt::NoModifier, code == Qt::Key_Space ? QStringLiteral(" ") : QStringLiteral("\r"));
        EXPECT_FALSE(runtime().selectedCalendarDate()) << focusName();
    }
}

TEST_F(KeyboardTest, ThePickerHoldsFocusWhileOpenReadsItsHeaderInOrderAndEscapeReturnsToTheSelector) {
    showWith(1);
    runtime().showStatistics();
    settle();
    ASSERT_TRUE(tabTo(Label::chooseStatisticsMonth));
    key(Qt::Key_Space);
    ASSERT_TRUE(runtime().isStatisticsPickerPresented());
    QWidget* picker = widget(qText(Id::statisticsMonthPicker));
    ASSERT_NE(picker, nullptr);
    // Goes 40 presses forwards and then 40 backwards, checking after each one, so that focus
    // slipping out at either end of the picker is caught at the press where it happens.
    for (const bool backwards : {false, true}) {
        for (int presses = 0; presses < 40; ++presses) {
            key(backwards ? Qt::Key_Backtab : Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            ASSERT_TRUE(picker->isAncestorOf(focused())) << presses << " presses, on " << focusName();
        }
    }
    // From the previous button, two Tabs must meet the year chooser and then the next button, with
    // nothing in between.
    ASSERT_TRUE(tabTo(Id::statisticsPickerPrevious));
    key(Qt::Key_Tab);
    EXPECT_EQ(focusName(), Id::statisticsPickerChooseYear);
    key(Qt::Key_Tab);
    EXPECT_EQ(focusName(), Id::statisticsPickerNext);

    pressEscape();
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    // Read without waitFor: focus has to be back on the selector by the time pressEscape returns.
    EXPECT_EQ(focusName(), Label::chooseStatisticsMonth);
}

TEST_F(KeyboardTest, TabFollowsWhatIsDrawn) {
    showWith(2);

    // The date inspector: close, each row's choices, Done.
    ASSERT_TRUE(tabTo(focusDayIdentifier(gregorianDay(2026, 9, 2))));
    key(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return focusName() == Label::closeDailyRecords; }));
    // The list starts after the close button, since that already holds focus. Each row adds three
    // names and Done adds one, so two rows give 2 × 3 + 1 = 7 Tabs.
    std::vector<std::string> expected;
    const std::optional<VisibleDateInspector> inspector = runtime().dateInspector();
    ASSERT_TRUE(inspector);
    for (const VisibleDateInspectorRow& row : inspector->rows) {
        // None, at index 2, comes first in the Tab order, followed by partial at 0 and complete at
        // 1.
        for (const std::size_t index : {2, 0, 1}) {
            expected.push_back(actionLabel(row, index));
        }
    }
    expected.push_back("Done recording");
    std::vector<std::string> visited;
    for (std::size_t step = 0; step < expected.size(); ++step) {
        key(Qt::Key_Tab);
        visited.push_back(focusName());
    }
    EXPECT_EQ(visited, expected);
    pressEscape();

    // The activities: rows in their drawn order, then Add activity, also after a move.
    runtime().select(PrimaryPage::activity);
    settle();
    // Puts Activity 2 above Activity 1. An order still based on creation would go from Activity 2
    // straight to Add activity and never meet Activity 1.
    runtime().moveActivityPreset(testID(2), 0);
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("Delete activity, Activity 2")));
    visited.clear();
    // Starts on the delete button of the upper row and collects names up to Add activity. The
    // limit of 10 ends the walk if that button never comes.
    while (visited.size() < 10 && focusName() != Label::addActivity) {
        key(Qt::Key_Tab);
        visited.push_back(focusName());
    }
    ASSERT_FALSE(visited.empty());
    EXPECT_EQ(visited.back(), Label::addActivity);
    EXPECT_NE(std::find(visited.begin(), visited.end(), "Delete activity, Activity 1"), visited.end());
    // Activity 2 is the row being left, so none of its controls may turn up again further down.
    for (const std::string& name : visited) {
        EXPECT_EQ(name.find("Activity 2"), std::string::npos) << name;
    }
}

TEST_F(KeyboardTest, AFocusRingShowsForKeyboardFocusOnly) {
    showWith(0);
    // Today's button opens nothing: a press on it leaves focus where it is.
    auto* button = static_cast<StyledButton*>(widget(qText(Id::todayAction)));
    ASSERT_NE(button, nullptr);
    struct Case {
        const char* how;
        std::function<void()> focus;
        bool ring;
    };
    // Each case has to start with the button unfocused, because setting focus on a widget that
    // already has it does nothing and the earlier ring state would remain.
    const auto fromElsewhere = [&] {
        button->clearFocus();
        settle();
    };
    // The ring depends on the last input and not on the focus reason alone: the same
    // Qt::TabFocusReason gives no ring after a click and a ring after a key. A failed assertion
    // inside one of these functions leaves that function alone; the checks in the loop still run.
    const std::vector<Case> cases{
        {"Tab", [&] { ASSERT_TRUE(tabTo(Id::todayAction)); }, true},
        {"Backtab", [&] { ASSERT_TRUE(tabTo(qText(Id::todayAction), true)); }, true},
        {"a pointer press on the focused button",
         [&] {
             ASSERT_TRUE(tabTo(Id::todayAction));
             click(button);
         },
         false},
        {"placed after a pointer press",
         [&] {
             click(widget(qText(Id::primaryContent)));
             button->setFocus(Qt::OtherFocusReason);
         },
         false},
        {"placed after a key press",
         [&] {
             // Shift counts as a key press but neither moves focus nor activates anything, so it
             // changes the kind of last input and nothing else.
             key(Qt::Key_Shift);
             button->setFocus(Qt::OtherFocusReason);
         },
         true},
        // As Qt hands it on from a focused control that a click hid.
        {"moved on as by Tab after a pointer press",
         [&] {
             click(widget(qText(Id::primaryContent)));
             button->setFocus(Qt::TabFocusReason);
         },
         false},
        {"moved on as by Tab after a key press",
         [&] {
             key(Qt::Key_Shift);
             button->setFocus(Qt::TabFocusReason);
         },
         true},
    };
    for (const Case& item : cases) {
        fromElsewhere();
        item.focus();
        settle();
        // The button must have focus in all cases, ringed or not; otherwise a missing ring might
        // just mean that focus went elsewhere.
        EXPECT_TRUE(button->hasFocus()) << item.how;
        EXPECT_EQ(button->buttonState().isFocused, item.ring) << item.how;
    }
}

// Enter on the keypad, as the window system gives it (Enter with the keypad modifier), presses what Return presses:
// a day opens, a day's choice records, an activity's row opens its editor, a colour swatch is chosen.
TEST_F(KeyboardTest, TheKeypadsEnterPressesWhatReturnPresses) {
    showWith(1);
    const CalendarDate today = gregorianDay(2026, 9, 14);
    // The choice is an index into the row's action labels, with the level it should record beside
    // it; the colour is an index into the palette.
    struct Key {
        const char* name;
        int code;
        Qt::KeyboardModifiers modifiers;
        std::size_t choice;
        CompletionLevel level;
        std::size_t colour;
    };
    // The two passes share one store, so their values differ: the second must turn complete into
    // partial and colour 1 into colour 2. A keypad Enter that did nothing would leave the first
    // pass's result and fail.
    const Key keys[] = {
        {"Return", Qt::Key_Return, Qt::NoModifier, 1, CompletionLevel::complete, 1},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, 0, CompletionLevel::partial, 2},
    };
    for (const Key& pressed : keys) {
        SCOPED_TRACE(pressed.name);
        runtime().select(PrimaryPage::calendar);
        settle();
        ASSERT_TRUE(tabTo(focusDayIdentifier(today)));
        key(pressed.code, pressed.modifiers);
        ASSERT_EQ(runtime().selectedCalendarDate(), today);
        ASSERT_TRUE(waitFor([&] { return focusName() == Label::closeDailyRecords; }));
        ASSERT_TRUE(tabTo(QString::fromStdString(actionLabel(runtime().dateInspector()->rows.at(0), pressed.choice))));
        key(pressed.code, pressed.modifiers);
        // Still one record in the second pass, because a new choice for the same activity and day
        // takes the place of the old one.
        ASSERT_EQ(runtime().activityRecords().size(), 1u);
        EXPECT_EQ(runtime().activityRecords().front().completionLevel, pressed.level);
        EXPECT_TRUE(pressEscape());

        runtime().select(PrimaryPage::activity);
        settle();
        ASSERT_TRUE(tabTo(qText(Id::activityRowPrefix) + QString::fromStdString(testID(1).uuidString())));
        key(pressed.code, pressed.modifiers);
        ASSERT_TRUE(runtime().activityPresetEditSession());
        const auto& colour = ActivityPresetPalette::colors[pressed.colour];
        ASSERT_TRUE(
            tabTo(qText(Label::chooseActivityColorPrefix) + qText(colour.name) + QStringLiteral(", Activity 1")));
        key(pressed.code, pressed.modifiers);
        EXPECT_EQ(runtime().activityPresetEditSession()->colorHex, colour.hex);
        // Ends the edit through the runtime instead of with a key, so the next pass starts without
        // an open session.
        runtime().finishActivityPresetEditFromOutside();
        ASSERT_FALSE(runtime().activityPresetEditSession());
    }
}

// "Monthly" holds the keyboard focus with its ring; a click on "All time" (which takes no focus) leaves the focus on
// "Monthly" but takes its ring away. The keyboard brings a ring back.
TEST_F(KeyboardTest, APointerClickOnAnotherControlTakesTheRingFromTheFocusedOne) {
    showWith(1);
    runtime().showStatistics();
    settle();
    ASSERT_TRUE(tabTo(QStringLiteral("Monthly")));
    auto* monthly = dynamic_cast<StyledButton*>(focused());
    ASSERT_NE(monthly, nullptr);
    ASSERT_TRUE(monthly->buttonState().isFocused);

    QWidget* allTime = widget(QStringLiteral("All time"));
    ASSERT_NE(allTime, nullptr);
    // The click is given in the root view's coordinates, so the centre of the button has to be
    // mapped there first.
    clickAt(QPointF(allTime->mapTo(&root(), allTime->rect().center())));
    // Shows that the click really reached "All time"; a miss could leave the ring on "Monthly" and
    // point to the wrong cause.
    ASSERT_EQ(runtime().selectedStatisticsMode(), StatisticsMode::lifetime);
    EXPECT_FALSE(monthly->buttonState().isFocused);
    EXPECT_FALSE(dynamic_cast<StyledButton*>(allTime)->buttonState().isFocused);

    // The last input is a key again, so the control that Tab reaches must have its ring. The cast
    // also requires that control to be a styled button.
    key(Qt::Key_Tab);
    auto* next = dynamic_cast<StyledButton*>(focused());
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->buttonState().isFocused) << focusName();
}

} // namespace
