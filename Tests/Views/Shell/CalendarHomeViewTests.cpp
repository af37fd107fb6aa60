#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"
#include "Views/Shell/CalendarHomeView.h"
#include "Views/Shell/URLOpener.h"

#include <QRectF>

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;

class CalendarHomeViewTest : public RootViewTest {
protected:
    void SetUp() override { now = noonOf(2026, 9, 14); }
};

TEST_F(CalendarHomeViewTest, TopBarInsetAndHeightFollowTheRoomAtEveryThreshold) {
    EXPECT_EQ(CalendarHomeView::topBarInset(1023), 28);
    EXPECT_EQ(CalendarHomeView::topBarInset(1024), 36);
    struct Case {
        double height;
        bool fullScreen;
        double barHeight;
    };
    for (const Case& item : {Case{659, false, 84}, Case{660, false, 104}, Case{839, false, 104}, Case{840, false, 129},
                             Case{699, true, 108}, Case{700, true, 128}, Case{879, true, 128}, Case{880, true, 153}}) {
        EXPECT_EQ(CalendarHomeView::topBarHeight(item.height, item.fullScreen), item.barHeight)
            << item.height << (item.fullScreen ? " full screen" : " windowed");
    }
}

TEST_F(CalendarHomeViewTest, TheTopBarShowsTheMonthAndSevenLabelledActionsInOrder) {
    show(configuration(gregorianDay(2026, 9, 14)));

    const AccessibilityElement title = element(Id::primaryMonthContext);
    EXPECT_EQ(label(title), QStringLiteral("Sep 2026"));
    EXPECT_EQ(title.role(), AccessibilityRole::staticText);
    // The eyebrow is no element; its text is.
    EXPECT_EQ(CalendarHomeView::monthEyebrow(runtime(), runtime().selectedMonth()), "SEPTEMBER, SOFTLY");

    // Window 1360 × 780: inset 36, bar 104 high.
    const QRectF bar = frame(Id::primaryTopBar);
    EXPECT_EQ(bar, QRectF(0, 0, 1360, 104));
    EXPECT_EQ(frame(title).height(), 48);
    EXPECT_EQ(frame(title).left(), 36);
    const QRectF actions = frame(Id::primaryActions);
    EXPECT_EQ(actions.right(), 1360 - 36);
    EXPECT_EQ(actions.height(), 44);
    const QRectF pages = frame(Id::primaryPageSwitch);
    EXPECT_EQ(pages.size(), QSizeF(184, 44));
    EXPECT_EQ(actions.left() - pages.right(), 12);
    EXPECT_EQ(pages.center().y(), bar.center().y());

    struct Expected {
        std::string_view identifier;
        std::string_view label;
        std::string_view help;
        double width;
    };
    const Expected expected[] = {
        {Id::previousMonthAction, Label::previousMonth, Label::previousMonth, 36},
        {Id::todayAction, Label::today, Label::todayHelp, 52},
        {Id::nextMonthAction, Label::nextMonth, Label::nextMonth, 36},
        {Id::statisticsAction, Label::viewStatistics, Label::viewStatistics, 36},
        {Id::shareImageAction, Label::shareMonthImage, Label::shareMonthImage, 36},
        {Id::settingsAction, Label::openSettings, Label::openSettings, 36},
        {Id::contactAction, Label::contactUs, Label::contactUs, 36},
    };
    const std::vector<AccessibilityElement> controls = element(Id::primaryActions).children();
    ASSERT_EQ(controls.size(), 7u) << "the divider is no control";
    double left = actions.left() + 4;
    for (std::size_t index = 0; index < controls.size(); ++index) {
        const Expected& item = expected[index];
        const AccessibilityElement& control = controls[index];
        EXPECT_EQ(control.identifier(), qText(item.identifier));
        EXPECT_EQ(control.role(), AccessibilityRole::button);
        EXPECT_EQ(label(control), qText(item.label));
        EXPECT_EQ(help(control), qText(item.help));
        EXPECT_TRUE(hasPress(control));
        bool focusable = false;
        control.isAttributeSettable(AccessibilityAttribute::focused, focusable);
        EXPECT_TRUE(focusable) << item.identifier;
        EXPECT_EQ(frame(control), QRectF(left, actions.top() + 4, item.width, 36)) << item.identifier;
        left += item.width + (index == 2 ? 9 : 0);
    }
}

TEST_F(CalendarHomeViewTest, ActionsCallTheRuntime) {
    std::vector<QUrl> opened;
    URLOpener::replace([&](const QUrl& url) { opened.push_back(url); });
    show(configuration(gregorianDay(2026, 9, 14)));

    press(Id::nextMonthAction);
    EXPECT_EQ(label(element(Id::primaryMonthContext)), QStringLiteral("Oct 2026"));
    press(Id::todayAction);
    EXPECT_EQ(label(element(Id::primaryMonthContext)), QStringLiteral("Sep 2026"));
    press(Id::previousMonthAction);
    EXPECT_EQ(runtime().selectedMonth().month, 8);

    press(Id::contactAction);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front(), CalendarHomeView::contactWebsiteURL());
    EXPECT_TRUE(opened.front().isValid());

    press(Id::statisticsAction);
    EXPECT_TRUE(runtime().isStatisticsPresented());
    runtime().dismissStatistics();
    press(Id::shareImageAction);
    EXPECT_TRUE(runtime().isShareImagePreviewPresented());
    runtime().dismissShareImagePreview();
    press(Id::settingsAction);
    EXPECT_TRUE(runtime().isSettingsPresented());
}

TEST_F(CalendarHomeViewTest, ControlsTakeAndGiveUpKeyboardFocusThroughAccessibility) {
    show(configuration(gregorianDay(2026, 9, 14)));
    const AccessibilityElement today = element(Id::todayAction);
    const auto focused = [](const AccessibilityElement& element) {
        return *element.attribute(AccessibilityAttribute::focused).as<double>() != 0;
    };
    EXPECT_EQ(today.setAttribute(AccessibilityAttribute::focused, 1.0), AccessibilityResult::success);
    EXPECT_TRUE(focused(today));
    EXPECT_EQ(today.setAttribute(AccessibilityAttribute::focused, 0.0), AccessibilityResult::success);
    EXPECT_FALSE(focused(today));

    // A disabled control may be asked, but keeps no focus.
    runtime().selectCalendarMonth(YearMonth{std::nullopt, 1977, 1, false});
    settle();
    const AccessibilityElement previous = element(Id::previousMonthAction);
    previous.setAttribute(AccessibilityAttribute::focused, 1.0);
    EXPECT_FALSE(focused(previous));
}

TEST_F(CalendarHomeViewTest, PreviousAndNextAreDisabledAtTheEndsOfTheRange) {
    show(configuration(gregorianDay(2026, 9, 14)));
    runtime().selectCalendarMonth(YearMonth{std::nullopt, 1977, 1, false});
    settle();
    EXPECT_FALSE(isEnabled(element(Id::previousMonthAction)));
    EXPECT_TRUE(isEnabled(element(Id::nextMonthAction)));
    // A disabled control offers a screen reader no press; this process's walk keeps it, and the press does nothing.
    EXPECT_FALSE(offersReaderPress(element(Id::previousMonthAction)));
    EXPECT_TRUE(hasPress(element(Id::previousMonthAction)));
    EXPECT_EQ(element(Id::previousMonthAction).performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_EQ(runtime().selectedMonth().year, 1977);

    runtime().selectCalendarMonth(YearMonth{std::nullopt, 2076, 12, false});
    settle();
    EXPECT_TRUE(isEnabled(element(Id::previousMonthAction)));
    EXPECT_FALSE(isEnabled(element(Id::nextMonthAction)));
}

TEST_F(CalendarHomeViewTest, TheEyebrowNamesTheGregorianMonthAroundTheMiddleInEnglishCapitals) {
    auto chinese = configuration(gregorianDay(2026, 9, 14), ApplicationCalendarIdentifier::chinese);
    chinese.localeIdentifier = "zh_CN";
    show(chinese);
    // The chinese month whose middle lies in October 2026.
    const auto month =
        runtime().calendarMonthChoices(CalendarYearChoice{std::nullopt, 2026, noonOf(2026, 1, 1), "2026"})[9].yearMonth;
    EXPECT_EQ(CalendarHomeView::monthEyebrow(runtime(), month), "OCTOBER, SOFTLY");
    EXPECT_EQ(CalendarHomeView::monthEyebrow(runtime(), YearMonth{std::nullopt, 78, 99, false}), "CALENDAR, SOFTLY");
}

TEST_F(CalendarHomeViewTest, TodayChangesNothingWhileADateIsOpen) {
    show(configuration(gregorianDay(2026, 9, 14)));
    runtime().activateCalendarDate(gregorianDay(2026, 9, 3));
    settle();
    // The page is blocked by the inspector: its controls offer a screen reader no press, and one pressed anyway
    // does nothing.
    EXPECT_FALSE(offersReaderPress(element(Id::todayAction)));
    EXPECT_TRUE(hasPress(element(Id::todayAction)));
    EXPECT_EQ(element(Id::todayAction).performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_EQ(runtime().selectedCalendarDate(), gregorianDay(2026, 9, 3));
}

} // namespace
