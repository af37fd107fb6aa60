/*
 * Drives the statistics page in a real window and checks what it shows, mostly by reading the
 * accessibility tree: labels, values, help texts, selection, focus and frames. A test seeds a
 * store, shows the window on it, opens the page through the runtime, and calls settle() so that
 * queued work is done before anything is read. Input then goes in as accessibility presses,
 * clicks, Escape or direct runtime calls, and the result is read back from the tree, the widgets
 * or the runtime. The seeded days are placed around a fixed today of 10 March 2026, so the
 * expected percentages and day counts depend on that date.
 */
#include "Accessibility/AccessibilityWalk.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Support/RootViewTest.h"
#include "Views/Statistics/StatisticsMonthSelector.h"
#include "Views/Statistics/StatisticsView.h"
#include "Views/Statistics/StatisticsYearMonthPicker.h"
#include "Views/Widgets/OverlayScrollBar.h"
#include "Views/Widgets/TransparentScrollArea.h"

#include <QAbstractScrollArea>
#include <QScrollArea>
#include <QScrollBar>

namespace {

namespace Id = AccessibilityIdentifiers;
namespace Label = AccessibilityLabels;

// Builds the identifier of a row from the same number that seeded its activity, so a test can look
// a row up without knowing its UUID.
QString rowIdentifier(int number) {
    return qText(Id::statisticsRowPrefix) + QString::fromStdString(testID(number).uuidString());
}

// Adds the statistics seed data and small readers of accessibility elements to RootViewTest. The
// readers turn a missing value into an empty string or false, so a wrong element shows up as a
// failed comparison and not as a null dereference.
class StatisticsViewTest : public RootViewTest {
protected:
    // Today is 10 March 2026. Activity 1 tracks from the 7th, with a complete and a partial record; activity 2 from
    // the 1st, without records; activity 3 tracked from 20 February until its deletion on 4 March, with three
    // records, one partial; activity 4 was deleted without a record.
    void seedActivities(const ApplicationConfiguration& config) {
        // Tracked days include both the start day and today, or the deletion day for an ended
        // activity. Activity 1 has the 7th to the 10th, 4 days; activity 2 has 10; activity 3 has
        // 1 to 4 March, 4 days in the month, and 13 over its lifetime with the 9 days from 20 to
        // 28 February. Changing a date here changes the expected texts in the tests that use this
        // seed.
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 3, 7), 0);
            addActivity(store, 2, gregorianDay(2026, 3, 1), 1);
            addActivity(store, 3, gregorianDay(2026, 2, 20), 2);
            addActivity(store, 4, gregorianDay(2026, 3, 1), 3);
            record(store, 1, gregorianDay(2026, 3, 7));
            record(store, 1, gregorianDay(2026, 3, 8), CompletionLevel::partial);
            // The one record outside March: it makes the monthly and lifetime figures of activity
            // 3 differ, 2 recorded days against 3.
            record(store, 3, gregorianDay(2026, 2, 25));
            record(store, 3, gregorianDay(2026, 3, 2));
            record(store, 3, gregorianDay(2026, 3, 3), CompletionLevel::partial);
            store.deleteActivityPreset(testID(3), 2, gregorianDay(2026, 3, 4), std::nullopt);
            // Deleted with no record, so this activity must not get a row in either mode.
            store.deleteActivityPreset(testID(4), 2, gregorianDay(2026, 3, 5), std::nullopt);
        });
    }

    // The default width lies above the 1100 point edge at which the page changes to its wider
    // layout. The store is filled before the window is shown, so the page is opened on data that
    // is already there.
    void showStatistics(QSize size = QSize(1360, 780)) {
        const auto config = configuration();
        seedActivities(config);
        show(config, size);
        runtime().showStatistics();
        settle();
    }

    // Searches from the application element, not from the page, and returns the first element
    // whose label matches the whole text. Something shown only as an element's value is not found
    // this way.
    std::optional<AccessibilityElement> findLabelled(const QString& text) {
        return AccessibilityWalk::findFirst(
            AccessibilityElement::application(),
            [this, &text](const AccessibilityElement& element) { return label(element) == text; });
    }

    QString value(const AccessibilityElement& element) {
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::value);
        const QString* text = read.as<QString>();
        return text != nullptr ? *text : QString();
    }

    // The flag is read as a number, where anything but zero means selected. An element without the
    // attribute also gives false, so expecting false does not prove that the attribute exists.
    bool isSelected(const AccessibilityElement& element) {
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::selected);
        const double* selected = read.as<double>();
        return selected != nullptr && *selected != 0;
    }

    bool isFocused(const AccessibilityElement& element) {
        const AccessibilityRead read = element.attribute(AccessibilityAttribute::focused);
        const double* focused = read.as<double>();
        return focused != nullptr && *focused != 0;
    }

    // The labels of an element's children, in order.
    QStringList childLabels(const AccessibilityElement& element) {
        QStringList labels;
        for (const auto& child : element.children()) {
            labels << label(child);
        }
        return labels;
    }

    // Limits the search to the elements under root, which lets a test check where an element sits
    // and not just that it exists.
    std::optional<AccessibilityElement> findIn(const AccessibilityElement& root, const QString& identifier) {
        return AccessibilityWalk::elementByIdentifier(identifier, root);
    }

    // Opens the picker through its selector, as a user would; the tests call it while the picker
    // is closed. An ASSERT that fails here leaves this helper only, and the calling test runs on.
    void openPicker() {
        const auto selector = findLabelled(qText(Label::chooseStatisticsMonth));
        ASSERT_TRUE(selector);
        EXPECT_EQ(selector->performAction(AccessibilityAction::press), AccessibilityResult::success);
        settle();
        ASSERT_TRUE(runtime().statisticsPicker());
    }

    // Dereferences the view pointer, so it may be called only while the statistics view exists,
    // after the page has been shown.
    StatisticsView& page() { return *root().statisticsView(); }
};

// Runs both modes over one store, so the difference between the two tables comes from the range
// alone. The row label is checked to be the row's child texts joined by a comma and a space.
TEST_F(StatisticsViewTest, RowsReadTheirActivitiesWithTheEndedOnesAfterTheDivider) {
    showStatistics();
    struct Expected {
        int activity;
        const char* label;
        QStringList texts;
    };
    // The plain rate counts a partial day as a whole recorded day, while the completion rate
    // counts it as half. Activity 1 has one complete and one partial day out of 4: 2/4 is 50%, and
    // 1.5/4 is 37.5%. Activity 3 over its lifetime has two complete days and one partial out of
    // 13: 3/13 is 23.1%, and 2.5/13 is 19.2%.
    const std::vector<std::pair<StatisticsMode, std::vector<Expected>>> cases = {
        {StatisticsMode::monthly,
         {{1,
           "Activity 1, Monthly 50%, Recorded days 2/4, By completion 37.5%, Partial days 1",
           {"Activity 1", "Monthly 50%", "Recorded days 2/4", "By completion 37.5%", "Partial days 1"}},
          {2,
           "Activity 2, Monthly 0%, Recorded days 0/10, By completion 0%, Partial days 0",
           {"Activity 2", "Monthly 0%", "Recorded days 0/10", "By completion 0%", "Partial days 0"}},
          {3,
           "Activity 3, Ended, Monthly 50%, Recorded days 2/4, By completion 37.5%, Partial days 1",
           {"Activity 3", "Ended", "Monthly 50%", "Recorded days 2/4", "By completion 37.5%", "Partial days 1"}}}},
        {StatisticsMode::lifetime,
         {{1,
           "Activity 1, All time 50%, Recorded days 2/4, By completion 37.5%, Partial days 1",
           {"Activity 1", "All time 50%", "Recorded days 2/4", "By completion 37.5%", "Partial days 1"}},
          {2,
           "Activity 2, All time 0%, Recorded days 0/10, By completion 0%, Partial days 0",
           {"Activity 2", "All time 0%", "Recorded days 0/10", "By completion 0%", "Partial days 0"}},
          {3,
           "Activity 3, Ended, All time 23.1%, Recorded days 3/13, By completion 19.2%, Partial days 1",
           {"Activity 3", "Ended", "All time 23.1%", "Recorded days 3/13", "By completion 19.2%", "Partial days 1"}}}},
    };
    for (const auto& [mode, rows] : cases) {
        SCOPED_TRACE(std::string(rawValue(mode)));
        runtime().selectStatisticsMode(mode);
        settle();
        // Looked up again in each pass, after the mode change has settled, so that the rows read
        // belong to the mode under test.
        const AccessibilityElement list = element(Id::statisticsListRegion);
        // In order: current rows, the divider, the ended row. The deleted activity without history has none.
        QStringList order;
        for (const auto& child : list.children()) {
            if (child.identifier().startsWith(qText(Id::statisticsRowPrefix)) ||
                child.identifier() == qText(Id::statisticsEndedDivider)) {
                order << child.identifier();
            }
        }
        // Comparing the whole list checks order, duplicates and absence at once: a row for
        // activity 4 or a second divider would make it longer.
        EXPECT_EQ(order, QStringList({rowIdentifier(1), rowIdentifier(2), qText(Id::statisticsEndedDivider),
                                      rowIdentifier(3)}));
        EXPECT_EQ(label(element(Id::statisticsEndedDivider)), qText(Label::statisticsEndedDivider));
        for (const Expected& expected : rows) {
            const auto row = findIn(list, rowIdentifier(expected.activity));
            ASSERT_TRUE(row) << expected.activity;
            EXPECT_EQ(label(*row), QString::fromUtf8(expected.label));
            EXPECT_EQ(childLabels(*row), expected.texts);
        }
    }
}

// The page stays open on All time past midnight: the new day counts for every series still tracked, though no record
// changed.
TEST_F(StatisticsViewTest, AllTimeCountsTheNewDayWhenTheDayChangesWhileItIsShown) {
    waitsOnTestClock = true;
    auto config = configuration();
    // Today has to follow the clock here, because the test changes the day by moving that clock.
    config.usesSystemToday = true;
    seedActivities(config);
    show(config);
    runtime().showStatistics();
    settle();
    const auto lifetime = findLabelled(QStringLiteral("All time"));
    ASSERT_TRUE(lifetime);
    EXPECT_EQ(lifetime->performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    // Finds the rows afresh on each call, since it is polled while the page may be updating. A row
    // that is absent for a moment gives an empty string, which merely fails that comparison and
    // lets the polling go on.
    const auto rowLabels = [&] {
        QStringList labels;
        for (const int activity : {1, 2, 3}) {
            const auto row = findIn(element(Id::statisticsListRegion), rowIdentifier(activity));
            labels << (row ? label(*row) : QString());
        }
        return labels;
    };
    // Shared by both expectations: the series ended on 4 March, so its 13 days do not grow when
    // today moves on.
    const QStringList ended{
        QStringLiteral("Activity 3, Ended, All time 23.1%, Recorded days 3/13, By completion 19.2%, Partial days 1")};
    EXPECT_EQ(
        rowLabels(),
        QStringList({QStringLiteral("Activity 1, All time 50%, Recorded days 2/4, By completion 37.5%, Partial days 1"),
                     QStringLiteral("Activity 2, All time 0%, Recorded days 0/10, By completion 0%, Partial days 0")}) +
            ended);

    // Only the clock moves; nothing here tells the page to refresh, so it has to notice the new
    // day itself. Activity 1 then has 5 tracked days: 2/5 is 40% and 1.5/5 is 30%. Activity 2 goes
    // from 10 days to 11.
    now = noonOf(2026, 3, 11);
    const QStringList nextDay =
        QStringList({QStringLiteral("Activity 1, All time 40%, Recorded days 2/5, By completion 30%, Partial days 1"),
                     QStringLiteral("Activity 2, All time 0%, Recorded days 0/11, By completion 0%, Partial days 0")}) +
        ended;
    EXPECT_TRUE(waitFor([&] { return rowLabels() == nextDay; }))
        << rowLabels().join(QStringLiteral("\n")).toStdString();
}

// Checks the three cards for an empty store, a single partial day, and an ended activity with the
// best rate.
TEST_F(StatisticsViewTest, SummaryCardsAreLabelledWithTheirFigures) {
    struct Case {
        const char* name;
        std::function<void(LocalPersistence&)> seedStore;
        StatisticsMode mode;
        QStringList labels;
    };
    // Days recorded counts calendar days, while the rate adds up the days of the activities. In
    // the last case the records fall on 1 and 2 March, so 2 days, though there are three records.
    // Activity 1 has 1 of 10 and activity 2 has 2 of 2, together 3/12 or 25%. In the second case
    // the partial record counts in full: 1/2 is 50%.
    const std::vector<Case> cases = {
        {"none",
         [](LocalPersistence&) {},
         StatisticsMode::monthly,
         {"Days recorded, 0 days", "Recording rate, 0%, recorded days 0/0",
          "Most consistent activity, No records yet"}},
        {"one day",
         [](LocalPersistence& store) {
             addActivity(store, 1, gregorianDay(2026, 3, 9));
             record(store, 1, gregorianDay(2026, 3, 9), CompletionLevel::partial);
         },
         StatisticsMode::monthly,
         {"Days recorded, 1 day", "Recording rate, 50%, recorded days 1/2",
          "Most consistent activity, Activity 1, Recording rate 50%"}},
        {"an ended activity leads",
         [](LocalPersistence& store) {
             addActivity(store, 1, gregorianDay(2026, 3, 1), 0);
             addActivity(store, 2, gregorianDay(2026, 3, 1), 1);
             record(store, 1, gregorianDay(2026, 3, 2));
             record(store, 2, gregorianDay(2026, 3, 1));
             record(store, 2, gregorianDay(2026, 3, 2));
             store.deleteActivityPreset(testID(2), 1, gregorianDay(2026, 3, 2), std::nullopt);
         },
         StatisticsMode::lifetime,
         {"Days recorded, 2 days", "Recording rate, 25%, recorded days 3/12",
          "Most consistent activity, Activity 2, Ended, Recording rate 100%"}},
    };
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& test = cases[index];
        SCOPED_TRACE(test.name);
        // A store of its own for each case.
        auto config = configuration();
        // With a shared store the activities of one case would still be counted in the next.
        config.storeURL = folder() / ("Case" + std::to_string(index)) / "Morrowleaf.store";
        seed(config, test.seedStore);
        show(config);
        runtime().showStatistics();
        runtime().selectStatisticsMode(test.mode);
        settle();
        EXPECT_EQ(childLabels(element(Id::statisticsSummary)), test.labels);
    }
}

// Follows the mode from the buttons to the runtime and back to the page, then leaves the page by
// its back button.
TEST_F(StatisticsViewTest, TheRangeButtonsSwitchTheModeAndTheMonthSelectorGoesWithMonthly) {
    showStatistics();
    const auto monthly = findLabelled(QStringLiteral("Monthly"));
    const auto lifetime = findLabelled(QStringLiteral("All time"));
    ASSERT_TRUE(monthly && lifetime);
    EXPECT_EQ(value(*monthly), qText(Label::selected));
    EXPECT_TRUE(isSelected(*monthly));
    EXPECT_EQ(value(*lifetime), qText(Label::notSelected));
    EXPECT_FALSE(isSelected(*lifetime));
    const auto selector = findLabelled(qText(Label::chooseStatisticsMonth));
    ASSERT_TRUE(selector);
    EXPECT_EQ(value(*selector), QStringLiteral("Mar 2026"));
    EXPECT_EQ(help(*selector), qText(Label::chooseStatisticsMonth));
    EXPECT_EQ(label(element(Id::statisticsHeading)), QStringLiteral("Mar, beautifully recorded."));

    EXPECT_EQ(lifetime->performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_EQ(runtime().selectedStatisticsMode(), StatisticsMode::lifetime);
    // Both handles were found before the press and are read again here, so the two buttons have to
    // live through the mode change and report their new state.
    EXPECT_EQ(value(*lifetime), qText(Label::selected));
    EXPECT_EQ(value(*monthly), qText(Label::notSelected));
    EXPECT_FALSE(findLabelled(qText(Label::chooseStatisticsMonth)));
    EXPECT_EQ(label(element(Id::statisticsHeading)), QStringLiteral("Every little effort adds up."));
    // One child is left among the controls once the month selector has gone.
    EXPECT_EQ(childLabels(element(Id::statisticsControls)).size(), 1);
    EXPECT_TRUE(findLabelled(QStringLiteral("Entire tracking history")));

    const AccessibilityElement back = *findLabelled(QStringLiteral("Back to Calendar"));
    EXPECT_EQ(help(back), QStringLiteral("Back to Calendar"));
    EXPECT_EQ(back.performAction(AccessibilityAction::press), AccessibilityResult::success);
    settle();
    EXPECT_FALSE(runtime().isStatisticsPresented());
}

// Nothing is seeded, so each mode has to explain its own empty list with a title and a hint.
TEST_F(StatisticsViewTest, AnEmptyListSaysWhyInEachMode) {
    const auto config = configuration();
    show(config);
    runtime().showStatistics();
    settle();
    EXPECT_TRUE(findLabelled(QStringLiteral("No statistics for this month")));
    EXPECT_TRUE(findLabelled(QStringLiteral("No activities were tracked during this month")));
    // This matches an element labelled with the month. The selector does not qualify: its label is
    // the instruction to choose a month, and the month is its value.
    EXPECT_TRUE(findLabelled(QStringLiteral("Mar 2026")));
    runtime().selectStatisticsMode(StatisticsMode::lifetime);
    settle();
    EXPECT_TRUE(findLabelled(QStringLiteral("No all-time statistics yet")));
    EXPECT_TRUE(findLabelled(QStringLiteral("Add an activity to see your statistics")));
    // The monthly message must be gone, not just joined by the lifetime one.
    EXPECT_FALSE(findLabelled(QStringLiteral("No statistics for this month")));
}

// The widths 1099 and 1100 sit on either side of the edge, so moving the breakpoint by a single
// point fails the test.
TEST_F(StatisticsViewTest, TheRulesPanelAndHeadingNarrowBelowElevenHundredPoints) {
    showStatistics(QSize(920, 680));
    for (const auto& [width, rulesWidth] :
         std::vector<std::pair<int, double>>{{920, 248}, {1099, 248}, {1100, 280}, {1360, 280}}) {
        resizeWindow(QSize(width, 780));
        EXPECT_EQ(frame(Id::statisticsRulesRegion).width(), rulesWidth) << width;
        const double headingHeight = frame(Id::statisticsHeading).height();
        // One comparison covers both directions: with the 280 wide panel the heading must be
        // taller than 44, and with the 248 wide one it must be 44 or less.
        EXPECT_EQ(headingHeight > 44, rulesWidth == 280) << width << " " << headingHeight;
    }
}

TEST_F(StatisticsViewTest, ThePageHoldsOneScrollAreaThatScrollsTheHeadingWithoutRebuildingRows) {
    const auto config = configuration();
    // Six rows make the page taller than its viewport at the default window size, which the
    // scrolling below depends on.
    seed(config, [](LocalPersistence& store) {
        for (int number = 1; number <= 6; ++number) {
            addActivity(store, number, gregorianDay(2026, 3, 1));
        }
    });
    show(config);
    runtime().showStatistics();
    settle();

    std::vector<QAbstractScrollArea*> visible;
    for (auto* area : window().findChildren<QAbstractScrollArea*>()) {
        // Hidden scroll areas are left out of the count; the rule is about what is on screen.
        if (area->isVisible()) {
            visible.push_back(area);
        }
    }
    // Has to stop the test on failure, because front() on an empty vector is undefined.
    ASSERT_EQ(visible.size(), 1u);
    auto* scroll = qobject_cast<QScrollArea*>(visible.front());
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->objectName(), qText(Id::statisticsScroll));
    EXPECT_GT(scroll->widget()->height() - scroll->viewport()->height(), 100);

    // The count is taken after the page has settled, so the first build is included and any later
    // growth means that rows were rebuilt.
    const int builds = page().rowBuildCount();
    const double top = frame(Id::statisticsHeading).top();
    // A scroll bar clamps setValue to its range, so the heading moves by exactly 160 only if the
    // page can scroll at least that far.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->value() + 160);
    settle();
    EXPECT_DOUBLE_EQ(frame(Id::statisticsHeading).top(), top - 160);
    scroll->verticalScrollBar()->setValue(0);
    settle();
    EXPECT_DOUBLE_EQ(frame(Id::statisticsHeading).top(), top);
    EXPECT_EQ(page().rowBuildCount(), builds);

    // A change that leaves the rows as they were does not build them again either.
    runtime().selectStatisticsMode(StatisticsMode::monthly);
    // The page starts in monthly mode and the day has not changed, so choosing the mode again and
    // refreshing today both lead to the same rows.
    runtime().refreshToday();
    settle();
    EXPECT_EQ(page().rowBuildCount(), builds);
}

// Compares the position of the mode buttons immediately after opening with the position once
// queued work has run. A late change of layout, such as a scroll bar taking up room, would show as
// a shift.
TEST_F(StatisticsViewTest, ThePageAppearsWhereItStaysWhetherItScrollsOrNot) {
    const struct {
        QSize window;
        bool scrolls;
    } cases[] = {{QSize(1360, 640), true}, {QSize(1360, 1500), false}, {QSize(1000, 640), true}};
    ApplicationConfiguration config = configuration();
    // The first frame is read without waiting, so an animated entrance would be caught halfway and
    // differ from the settled one.
    config.reduceMotionOverride = true;
    // Seeded once: the cases differ in window size and share the store.
    seedActivities(config);
    for (const auto& item : cases) {
        show(config, item.window);
        // Read as the acceptance run reads it, right after the press and before anything else runs.
        runtime().showStatistics();
        const QRectF shown = frame(Id::statisticsModeRegion);
        // The scroll area's own checks are queued: let them run.
        settle();
        EXPECT_EQ(frame(Id::statisticsModeRegion), shown) << item.window.width() << "x" << item.window.height();
        auto* scroll = window().findChild<TransparentScrollArea*>(qText(Id::statisticsScroll));
        ASSERT_NE(scroll, nullptr);
        // The overlay bar must agree with the real overflow checked on the next line: visible when
        // the content is taller than the viewport, hidden in the 1500 high window.
        EXPECT_EQ(scroll->overlayBar()->isVisible(), item.scrolls) << item.window.height();
        EXPECT_EQ(scroll->widget()->height() > scroll->viewport()->height(), item.scrolls) << item.window.height();
    }
}

// Walks through the picker once: month page, year page, back to the month page of another year, a
// choice, and finally the shortcut to today.
TEST_F(StatisticsViewTest, ThePickerOpensBelowItsSelectorOutsideTheScrollAreaOnTheSelectedMonth) {
    showStatistics();
    openPicker();
    const AccessibilityElement picker = element(Id::statisticsMonthPicker);
    EXPECT_EQ(label(picker), qText(Label::statisticsMonthPicker));
    EXPECT_EQ(frame(picker).size(), QSizeF(360, 338));
    const QRectF selector = frame(*findLabelled(qText(Label::chooseStatisticsMonth)));
    EXPECT_GE(frame(picker).top(), selector.bottom());
    // The left and right checks together say that the panel spans the centre of the selector,
    // without fixing its exact offset.
    EXPECT_LT(frame(picker).left(), selector.center().x());
    EXPECT_GT(frame(picker).right(), selector.center().x());
    // Inside the scroll area the panel would be clipped and would move along with the page.
    EXPECT_FALSE(findIn(element(Id::statisticsScroll), qText(Id::statisticsMonthPicker)));

    const AccessibilityElement chooseYear = element(Id::statisticsPickerChooseYear);
    EXPECT_EQ(label(chooseYear), qText(Label::chooseYear));
    EXPECT_EQ(value(chooseYear), QStringLiteral("Mar 2026"));
    EXPECT_EQ(help(chooseYear), qText(Label::chooseYearHelp));
    // The cell identifiers end in the short month name and the year, as in "Mar 2026". Only the
    // third cell may be selected, and it also takes the focus when the picker opens.
    for (int month = 1; month <= 12; ++month) {
        const QString name = QString::fromStdString(StatisticsPresentation::monthName(month, true)) + " 2026";
        const AccessibilityElement cell = element((qText(Id::statisticsPickerMonthPrefix) + name).toStdString());
        EXPECT_EQ(label(cell), name);
        EXPECT_EQ(help(cell), "Select " + name);
        EXPECT_EQ(value(cell), qText(month == 3 ? Label::selected : Label::notSelected)) << month;
        EXPECT_EQ(isSelected(cell), month == 3);
        EXPECT_EQ(isFocused(cell), month == 3);
    }
    EXPECT_EQ(help(element(Id::statisticsPickerToday)), qText(Label::pickerTodayHelp));

    // The years: the chosen year returns to its month page, whose December closes the picker on that month.
    press(Id::statisticsPickerChooseYear);
    // The panel keeps its size when it changes to the years, although its content is different.
    EXPECT_EQ(frame(Id::statisticsMonthPicker).size(), QSizeF(360, 338));
    EXPECT_FALSE(find(Id::statisticsPickerChooseYear));
    EXPECT_TRUE(isFocused(element("statistics-picker-year:2026")));
    press("statistics-picker-year:2024");
    EXPECT_EQ(runtime().statisticsPickerMode(), StatisticsPickerMode::month);
    EXPECT_EQ(label(element(Id::statisticsPickerChooseYear)), qText(Label::chooseYear));
    // The selected month, March 2026, is not in the year on show, so the button gives the bare
    // year and the focus falls on January. Choosing a year alone does not select a month.
    EXPECT_EQ(value(element(Id::statisticsPickerChooseYear)), QStringLiteral("2024"));
    EXPECT_TRUE(isFocused(element("statistics-picker-month:Jan 2024")));
    press("statistics-picker-month:Dec 2024");
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    EXPECT_FALSE(find(Id::statisticsMonthPicker));
    EXPECT_EQ(runtime().selectedStatisticsMonth(), (YearMonth{std::nullopt, 2024, 12, false}));
    EXPECT_EQ(value(*findLabelled(qText(Label::chooseStatisticsMonth))), QStringLiteral("Dec 2024"));

    openPicker();
    press(Id::statisticsPickerToday);
    EXPECT_FALSE(find(Id::statisticsMonthPicker));
    EXPECT_EQ(runtime().selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
}

// The supported years run from 1977 to 2076, as the counts show: 2026 - 49 is 1977 and 2026 + 50
// is 2076. Blocks of 20 years start at 2020 for 2026, so the blocks of 1960 and 2060 are the
// outermost ones and are only partly selectable.
TEST_F(StatisticsViewTest, ArrowsAndYearsAreDisabledAtTheEdgesOfTheSupportedRange) {
    showStatistics();
    openPicker();
    struct Case {
        const char* name;
        std::function<void(ApplicationRuntime&)> move;
        bool previousEnabled;
        bool nextEnabled;
        const char* previousLabel;
        const char* nextLabel;
        // Year cells and whether each can be chosen.
        std::vector<std::pair<int, bool>> years;
    };
    // Returns a function that runs later, so years and blocks are captured by value. A negative
    // count moves back and a positive one forward.
    const auto steps = [](int years, int blocks) {
        return [years, blocks](ApplicationRuntime& runtime) {
            // The cases expect this to start again from the selected month's year. Without that,
            // 50 steps forward from the 1977 of the first case would end at 2027, not at the last
            // year.
            runtime.showStatisticsPicker();
            for (int step = 0; step < std::abs(years); ++step) {
                runtime.moveStatisticsPicker(years < 0 ? -1 : 1);
            }
            if (blocks != 0) {
                // After this the same move call goes by 20 years and not by one.
                runtime.showStatisticsPickerYears();
                for (int step = 0; step < std::abs(blocks); ++step) {
                    runtime.moveStatisticsPicker(blocks < 0 ? -1 : 1);
                }
            }
        };
    };
    // Four blocks back from 2020 would be 1940, yet the case expects 1960: the third move gets
    // there and the fourth has to stay at the edge. Two blocks forward give 2060, and one gives
    // 2040, where both arrows work.
    const std::vector<Case> cases = {
        {"earliest year", steps(-49, 0), false, true, "Previous year", "Next year", {}},
        {"latest year", steps(50, 0), true, false, "Previous year", "Next year", {}},
        {"block of 1960",
         steps(0, -4),
         false,
         true,
         "Previous 20 years",
         "Next 20 years",
         {{1960, false}, {1976, false}, {1977, true}, {1979, true}}},
        {"block of 2060",
         steps(0, 2),
         true,
         false,
         "Previous 20 years",
         "Next 20 years",
         {{2060, true}, {2076, true}, {2077, false}, {2079, false}}},
        {"block of 2040", steps(0, 1), true, true, "Previous 20 years", "Next 20 years", {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.move(runtime());
        settle();
        const AccessibilityElement previous = element(Id::statisticsPickerPrevious);
        const AccessibilityElement next = element(Id::statisticsPickerNext);
        EXPECT_EQ(isEnabled(previous), test.previousEnabled);
        EXPECT_EQ(isEnabled(next), test.nextEnabled);
        EXPECT_EQ(label(previous), QString::fromUtf8(test.previousLabel));
        EXPECT_EQ(help(previous), QString::fromUtf8(test.previousLabel));
        EXPECT_EQ(label(next), QString::fromUtf8(test.nextLabel));
        // The year pairs straddle the limits: 1976 is off and 1977 on, 2076 is on and 2077 off. A
        // disabled cell explains itself in its help text instead of offering to be selected.
        for (const auto& [year, supported] : test.years) {
            const AccessibilityElement cell = element("statistics-picker-year:" + std::to_string(year));
            EXPECT_EQ(isEnabled(cell), supported) << year;
            EXPECT_EQ(help(cell), supported ? "Select " + QString::number(year) : qText(Label::outsideSupportedRange))
                << year;
        }
    }

    // A disabled control offers a screen reader no press; this process's walk keeps it, and the press does nothing.
    const std::int64_t blockStart = runtime().statisticsPickerYearBlockStart();
    steps(0, 2)(runtime());
    settle();
    EXPECT_FALSE(offersReaderPress(element(Id::statisticsPickerNext)));
    EXPECT_TRUE(hasPress(element(Id::statisticsPickerNext)));
    // Success here says only that the action was accepted. That nothing happened is shown further
    // down, where the block is still 2060 and the picker is still on its years.
    EXPECT_EQ(element(Id::statisticsPickerNext).performAction(AccessibilityAction::press),
              AccessibilityResult::success);
    element("statistics-picker-year:2078").performAction(AccessibilityAction::press);
    settle();
    EXPECT_EQ(runtime().statisticsPickerYearBlockStart(), 2060);
    EXPECT_EQ(runtime().statisticsPickerMode(), StatisticsPickerMode::year);
    EXPECT_NE(blockStart, 0);
    // On the year page the range is a heading, not a button.
    EXPECT_TRUE(findLabelled(QStringLiteral("2060-2079年")));
    EXPECT_FALSE(find(Id::statisticsPickerChooseYear));
}

// Tries the ways of closing the picker without a choice, and checks at the end that the selected
// month is the one from the start.
TEST_F(StatisticsViewTest, EscapeOrAClickOutsideClosesThePickerWithoutChoosing) {
    showStatistics();
    const YearMonth month = runtime().selectedStatisticsMonth();
    openPicker();
    EXPECT_TRUE(pressEscape());
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    EXPECT_FALSE(find(Id::statisticsMonthPicker));
    // Escape must close the picker alone and leave the page beneath it open.
    EXPECT_TRUE(runtime().isStatisticsPresented());

    // Sends the click to the child widget under the middle of the frame, with the point converted
    // from window to child coordinates. The widget on top gets it, so an open picker covers what
    // lies below. A failed ASSERT leaves only this lambda.
    const auto click = [this](const QRectF& frame) {
        QWidget* target = window().childAt(frame.center().toPoint());
        ASSERT_NE(target, nullptr);
        clickOn(target, target->mapFrom(&window(), frame.center().toPoint()));
    };
    openPicker();
    // Inside the panel, away from its controls: it stays.
    const QRectF panel = frame(Id::statisticsMonthPicker);
    // The middle of this small rectangle is 3 points in from the left edge and 181 down, about
    // halfway along the 338 high panel.
    click(QRectF(panel.left() + 2, panel.top() + 180, 2, 2));
    EXPECT_TRUE(runtime().isStatisticsPickerPresented());
    // The selector closes it without opening it again.
    click(frame(*findLabelled(qText(Label::chooseStatisticsMonth))));
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    openPicker();
    // The heading lies on the page outside the panel, so this is the plain case of a click
    // elsewhere.
    click(frame(Id::statisticsHeading));
    EXPECT_FALSE(runtime().isStatisticsPickerPresented());
    EXPECT_EQ(runtime().selectedStatisticsMonth(), month);
}

} // namespace
