#include "Support/RuntimeTestSupport.h"

#include <algorithm>
#include <gmock/gmock.h>
#include <random>

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

class ApplicationRuntimeStatisticsTests : public RuntimeTest {
protected:
    // Today is 10 March 2026. Activity 1 from January, activity 2 from 6 March, activity 3 from January deleted on
    // 5 March at the first position, activity 4 deleted without any record, activity 5 starting in April.
    void seedRecords(const ApplicationConfiguration& config) {
        seed(config, [](LocalPersistence& store) {
            addActivity(store, 1, gregorianDay(2026, 1, 1));
            addActivity(store, 2, gregorianDay(2026, 3, 6));
            addActivity(store, 3, gregorianDay(2026, 1, 1));
            addActivity(store, 4, gregorianDay(2026, 2, 1));
            addActivity(store, 5, gregorianDay(2026, 4, 1));
            record(store, 1, gregorianDay(2026, 2, 10));
            record(store, 1, gregorianDay(2026, 3, 1));
            record(store, 1, gregorianDay(2026, 3, 2), CompletionLevel::partial);
            record(store, 1, gregorianDay(2026, 3, 3));
            record(store, 2, gregorianDay(2026, 3, 6));
            record(store, 2, gregorianDay(2026, 3, 10), CompletionLevel::partial);
            record(store, 3, gregorianDay(2026, 1, 5));
            record(store, 3, gregorianDay(2026, 3, 2));
            store.deleteActivityPreset(testID(3), 0, gregorianDay(2026, 3, 5), std::nullopt);
            store.deleteActivityPreset(testID(4), 2, gregorianDay(2026, 3, 4), std::nullopt);
        });
    }
};

// A row in one line: name, recorded/reporting days, partial days, the two percentages and whether it ended.
std::string describe(const VisibleStatisticsRow& row) {
    return row.activityName + " " + row.recordedDayFractionText + " p" + std::to_string(row.partialRecordedDayCount) +
           " " + row.primaryPercentageText + " " + row.degreeAdjustedPercentageText + (row.isEnded ? " ended" : "");
}

std::vector<std::string> describe(const std::vector<VisibleStatisticsRow>& rows) {
    std::vector<std::string> lines;
    for (const auto& row : rows) {
        lines.push_back(describe(row));
    }
    return lines;
}

TEST_F(ApplicationRuntimeStatisticsTests, RowsAndSummaryCountEachSeriesWithinItsTrackingAndFollowEveryChange) {
    const auto config = configuration();
    seedRecords(config);
    const auto runtime = makeRuntime(config);
    runtime->showStatistics();

    // March up to today; the deleted activity up to its deletion, after the current ones; no row for a deleted
    // activity without history or for one that starts later.
    const auto monthly = runtime->monthlyStatisticsRows();
    EXPECT_THAT(describe(monthly), ElementsAre("Activity 1 3/10 p1 30% 25%", "Activity 2 2/5 p1 40% 30%",
                                               "Activity 3 1/5 p0 20% 20% ended"));
    EXPECT_EQ(monthly[1].reportingStart, gregorianDay(2026, 3, 6));
    EXPECT_EQ(monthly[1].reportingEnd, gregorianDay(2026, 3, 10));
    EXPECT_EQ(monthly[2].reportingEnd, gregorianDay(2026, 3, 5));
    EXPECT_EQ(monthly[0].accessibilityLabel,
              "Activity 1, Monthly 30%, Recorded days 3/10, By completion 25%, Partial days 1");
    EXPECT_EQ(monthly[2].accessibilityLabel,
              "Activity 3, Ended, Monthly 20%, Recorded days 1/5, By completion 20%, Partial days 0");
    auto summary = runtime->statisticsSummary();
    // 2 March is recorded by two series and counts once.
    EXPECT_EQ(summary.recordingDayCount, 5);
    EXPECT_EQ(summary.recordedDayCount, 6);
    EXPECT_EQ(summary.reportingDayCount, 20);
    EXPECT_EQ(summary.recordingRateText, "30%");
    EXPECT_EQ(summary.mostConsistentActivity->activityName, "Activity 2");
    EXPECT_EQ(runtime->statisticsHeading(), "Mar, beautifully recorded.");

    // All time: from each tracking start to today, or to the deletion.
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    const auto lifetime = runtime->lifetimeStatisticsRows();
    EXPECT_THAT(describe(lifetime), ElementsAre("Activity 1 4/69 p1 5.8% 5.1%", "Activity 2 2/5 p1 40% 30%",
                                                "Activity 3 2/64 p0 3.1% 3.1% ended"));
    EXPECT_EQ(lifetime[0].accessibilityLabel,
              "Activity 1, All time 5.8%, Recorded days 4/69, By completion 5.1%, Partial days 1");
    summary = runtime->statisticsSummary();
    EXPECT_EQ(summary.recordingDayCount, 7);
    EXPECT_EQ(summary.recordedDayCount, 8);
    EXPECT_EQ(summary.reportingDayCount, 138);
    EXPECT_EQ(summary.recordingRateText, "5.8%");
    EXPECT_EQ(runtime->statisticsHeading(), "Every little effort adds up.");

    // A new record shows at once; an equal rate goes to the longer interval.
    runtime->selectStatisticsMode(StatisticsMode::monthly);
    runtime->dismissStatistics();
    runtime->activateCalendarDate(gregorianDay(2026, 3, 4));
    runtime->setCompletionLevel(CompletionLevel::complete, testID(1));
    EXPECT_EQ(describe(runtime->monthlyStatisticsRows()[0]), "Activity 1 4/10 p1 40% 35%");
    EXPECT_EQ(runtime->statisticsSummary().mostConsistentActivity->activityName, "Activity 1");

    // February: every series tracked then gets a row, recorded or not.
    runtime->selectStatisticsMonth({std::nullopt, 2026, 2, false});
    EXPECT_THAT(describe(runtime->monthlyStatisticsRows()),
                ElementsAre("Activity 1 1/28 p0 3.6% 3.6%", "Activity 3 0/28 p0 0% 0% ended"));
    EXPECT_EQ(runtime->statisticsHeading(), "Feb, beautifully recorded.");

    // A month after today has none.
    runtime->selectStatisticsMonth({std::nullopt, 2026, 4, false});
    EXPECT_TRUE(runtime->monthlyStatisticsRows().empty());
    summary = runtime->statisticsSummary();
    EXPECT_EQ(summary, (VisibleStatisticsSummary{0, 0, 0, 0.0, "0%", std::nullopt}));

    // Cleared history: tracking starts today and the deleted activity is gone.
    runtime->selectStatisticsMonth({std::nullopt, 2026, 3, false});
    runtime->requestHistoryClearing(HistoryClearingScope::history);
    runtime->clearHistory();
    EXPECT_THAT(describe(runtime->monthlyStatisticsRows()),
                ElementsAre("Activity 1 0/1 p0 0% 0%", "Activity 2 0/1 p0 0% 0%", "Activity 5 0/1 p0 0% 0%"));
}

// A thirteenth month in a locale that reads from the right is still headed by its Gregorian month in English: the
// heading holds no text of the locale that could turn the sentence's direction.
TEST_F(ApplicationRuntimeStatisticsTests, AThirteenthMonthIsHeadedByItsGregorianMonthInEnglish) {
    struct Case {
        const char* locale;
        ApplicationCalendarIdentifier calendar;
        CalendarDate today;
        YearMonth month;
    };
    const Case cases[] = {
        {"he_IL", ApplicationCalendarIdentifier::coptic, CalendarDate::make(1743, 4, 6), {std::nullopt, 1742, 13}},
        {"ar_SA",
         ApplicationCalendarIdentifier::ethiopicAmeteMihret,
         CalendarDate::make(2019, 4, 6),
         {std::nullopt, 2018, 13}},
        {"fa_IR",
         ApplicationCalendarIdentifier::ethiopicAmeteAlem,
         CalendarDate::make(7519, 4, 6),
         {std::nullopt, 7518, 13}},
        // Elul of a leap year.
        {"he_IL", ApplicationCalendarIdentifier::hebrew, CalendarDate::make(5787, 4, 5), {std::nullopt, 5787, 13}},
    };
    for (const Case& sample : cases) {
        auto config = configuration(sample.today, sample.calendar);
        config.localeIdentifier = sample.locale;
        const auto runtime = makeRuntime(config);
        runtime->showStatistics();
        runtime->selectStatisticsMonth(sample.month);
        ASSERT_EQ(runtime->selectedStatisticsMonth(), sample.month) << sample.locale;
        EXPECT_EQ(runtime->statisticsHeading(), "Sep, beautifully recorded.") << sample.locale;
    }
}

TEST_F(ApplicationRuntimeStatisticsTests, StatisticsOpenOnTheShownMonthAndReturnToTheirOrigin) {
    const auto adapter = capturingAdapter();
    const auto runtime = makeRuntime(configuration(), withTelemetry(adapter));
    const auto joined = joinTelemetry(*runtime, *adapter);
    runtime->selectCalendarMonth({std::nullopt, 2026, 1, false});
    runtime->activateCalendarDate(gregorianDay(2026, 1, 20));
    runtime->selectStatisticsMode(StatisticsMode::lifetime);

    runtime->showStatistics();
    EXPECT_TRUE(runtime->isStatisticsPresented());
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    EXPECT_EQ(runtime->statisticsOrigin(), PrimaryPage::calendar);
    EXPECT_EQ(runtime->selectedStatisticsMode(), StatisticsMode::monthly);
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 1, false}));
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    EXPECT_EQ(runtime->statisticsReturnLabel(), "Back to Calendar");
    EXPECT_EQ(runtime->presentedMainContent(), "Statistics");
    runtime->showSettings();
    EXPECT_EQ(runtime->presentedMainContent(), "Settings");
    runtime->dismissSettings();

    // Already open: nothing changes and nothing more is captured.
    runtime->selectStatisticsMonth({std::nullopt, 2025, 12, false});
    runtime->showStatistics();
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2025, 12, false}));
    const auto events = capturedEvents(*adapter, joined);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "statistics_opened");

    // Closing keeps the mode and month; the return label then follows the selected page.
    runtime->dismissStatistics();
    EXPECT_EQ(runtime->statisticsOrigin(), std::nullopt);
    EXPECT_EQ(runtime->presentedMainContent(), "Calendar");
    runtime->select(PrimaryPage::activity);
    EXPECT_EQ(runtime->statisticsReturnLabel(), "Back to Activities");
    runtime->showStatistics();
    runtime->select(PrimaryPage::calendar);
    EXPECT_EQ(runtime->statisticsReturnLabel(), "Back to Activities");
    runtime->dismissStatistics();

    // Not while an activity is being edited.
    runtime->select(PrimaryPage::activity);
    runtime->beginActivityPresetCreation();
    runtime->showStatistics();
    EXPECT_FALSE(runtime->isStatisticsPresented());
}

TEST_F(ApplicationRuntimeStatisticsTests, TheMonthMustHaveDaysWithinTheSupportedYears) {
    const auto runtime = makeRuntime(configuration());
    for (const YearMonth refused : {YearMonth{std::nullopt, 2026, 13, false}, YearMonth{std::nullopt, 1976, 12, false},
                                    YearMonth{std::nullopt, 2077, 1, false}}) {
        EXPECT_EQ(failure<CalendarNavigationError>([&] { runtime->selectStatisticsMonth(refused); }),
                  CalendarNavigationError::Case::invalidMonth);
        EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    }
    // Neither statistics nor the picker need be open.
    runtime->selectStatisticsMonth({std::nullopt, 1977, 1, false});
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 1977, 1, false}));
}

TEST_F(ApplicationRuntimeStatisticsTests, ThePickerOpensOnlyInMonthlyModeAtTheYearOfTheStatisticsMonth) {
    const auto runtime = makeRuntime(configuration());
    runtime->showStatisticsPicker();
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    runtime->showStatistics();
    runtime->selectStatisticsMonth({std::nullopt, 2025, 12, false});
    runtime->showStatisticsPicker();
    auto picker = runtime->statisticsPicker();
    ASSERT_TRUE(picker.has_value());
    EXPECT_EQ(picker->mode, StatisticsPickerMode::month);
    EXPECT_EQ(picker->headerLabel, "Dec 2025");
    EXPECT_EQ(picker->yearBlock, (GregorianYearRange{2020, 2039}));

    // Whatever page or year was shown, the next opening starts afresh.
    runtime->moveStatisticsPicker(-1);
    runtime->showStatisticsPickerYears();
    runtime->dismissStatisticsPicker();
    EXPECT_EQ(runtime->statisticsPicker(), std::nullopt);
    runtime->showStatisticsPicker();
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::month);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2025);

    // All time closes it, and refuses to open it; back to monthly it stays closed.
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    runtime->showStatisticsPicker();
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    runtime->selectStatisticsMode(StatisticsMode::monthly);
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());

    // Closing statistics closes the picker.
    runtime->showStatisticsPicker();
    runtime->dismissStatistics();
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
}

// With today in 2026 the supported years are 1977 to 2076.
TEST_F(ApplicationRuntimeStatisticsTests, ThePickerMovesByYearsAndBlocksOfTwentyWhileTheyHoldASupportedYear) {
    const auto runtime = makeRuntime(configuration());
    runtime->moveStatisticsPicker(1); // closed: nothing
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2026);
    runtime->showStatistics();
    runtime->showStatisticsPicker();
    runtime->showStatisticsPickerYears();

    // Back to the block of 1960, whose years before 1977 are shown but cannot be chosen.
    for (const std::int64_t start : {2000, 1980, 1960, 1960}) {
        runtime->moveStatisticsPicker(-1);
        EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), start);
    }
    auto picker = *runtime->statisticsPicker();
    EXPECT_EQ(picker.headerLabel, "1960-1979年");
    ASSERT_EQ(picker.yearChoices.size(), 20u);
    EXPECT_TRUE(picker.monthChoices.empty());
    const auto supported = std::count_if(picker.yearChoices.begin(), picker.yearChoices.end(),
                                         [](const VisibleStatisticsPickerYear& year) { return year.isSupported; });
    EXPECT_EQ(supported, 3);
    EXPECT_FALSE(picker.canNavigatePrevious);
    EXPECT_TRUE(picker.canNavigateNext);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2026);

    // A year is chosen only on the year page and inside the range; the block stays.
    runtime->selectStatisticsPickerYear(1976);
    runtime->moveStatisticsPicker(2);
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::year);
    EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), 1960);
    runtime->selectStatisticsPickerYear(1977);
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::month);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 1977);
    EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), 1960);
    runtime->selectStatisticsPickerYear(2000);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 1977);

    // On the month page a year at a time, the block following the year.
    picker = *runtime->statisticsPicker();
    EXPECT_EQ(picker.headerLabel, "1977");
    EXPECT_EQ(picker.monthChoices.front().accessibilityLabel, "Jan 1977");
    EXPECT_FALSE(picker.canNavigatePrevious);
    runtime->moveStatisticsPicker(-1);
    runtime->moveStatisticsPicker(-2);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 1977);
    runtime->moveStatisticsPicker(1);
    runtime->moveStatisticsPicker(1);
    runtime->moveStatisticsPicker(1);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 1980);
    EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), 1980);

    // Forward to the block of 2060, not to 2080.
    runtime->showStatisticsPickerYears();
    for (const std::int64_t start : {2000, 2020, 2040, 2060, 2060}) {
        runtime->moveStatisticsPicker(1);
        EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), start);
    }
    picker = *runtime->statisticsPicker();
    EXPECT_FALSE(picker.canNavigateNext);
    EXPECT_TRUE(picker.canNavigatePrevious);
    EXPECT_FALSE(picker.yearChoices.back().isSupported);
    EXPECT_TRUE(picker.yearChoices[16].isSupported); // 2076
    runtime->selectStatisticsPickerYear(2090);
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::year);
    runtime->selectStatisticsPickerYear(2076);
    runtime->moveStatisticsPicker(1);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2076);
    EXPECT_FALSE(runtime->statisticsPicker()->canNavigateNext);

    // Today, from either page, selects the current month and closes the picker.
    runtime->selectStatisticsMonth({std::nullopt, 2030, 5, false});
    runtime->showStatisticsPickerYears();
    runtime->selectTodayInStatisticsPicker();
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());
    runtime->selectStatisticsMonth({std::nullopt, 2030, 5, false});
    runtime->selectTodayInStatisticsPicker();
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2030, 5, false}));
}

TEST_F(ApplicationRuntimeStatisticsTests, AGregorianMonthCellSelectsThatMonthOnlyFromTheOpenMonthPage) {
    const auto runtime = makeRuntime(configuration());
    runtime->showStatistics();
    runtime->showStatisticsPicker();
    runtime->moveStatisticsPicker(-1);
    runtime->selectStatisticsPickerMonth(12);
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2025, 12, false}));
    EXPECT_FALSE(runtime->isStatisticsPickerPresented());

    const auto refused = [&](std::int64_t month) {
        try {
            runtime->selectStatisticsPickerMonth(month);
        } catch (const CalendarNavigationError& error) {
            return error.month();
        }
        return std::optional<YearMonth>();
    };
    EXPECT_EQ(refused(11), (YearMonth{std::nullopt, 2025, 11, false}));
    runtime->showStatisticsPicker();
    runtime->showStatisticsPickerYears();
    EXPECT_EQ(refused(11), (YearMonth{std::nullopt, 2025, 11, false}));
    EXPECT_TRUE(runtime->isStatisticsPickerPresented());
    EXPECT_EQ(runtime->selectedStatisticsMonth(), (YearMonth{std::nullopt, 2025, 12, false}));
}

// A Chinese month is listed under the Gregorian month that holds its middle.
TEST_F(ApplicationRuntimeStatisticsTests, AChineseMonthIsChosenByTheGregorianMonthOfItsMiddle) {
    const auto probe = configuration({}, ApplicationCalendarIdentifier::chinese);
    const auto today = *CalendarDate::from(noonOf(2026, 3, 10), probe.calendar(), true);
    const auto runtime = makeRuntime(configuration(today, ApplicationCalendarIdentifier::chinese));
    runtime->showStatistics();
    int chosen = 0;
    for (std::int64_t month = 1; month <= 12; ++month) {
        SCOPED_TRACE(month);
        runtime->selectStatisticsMonth(today.yearMonth());
        runtime->showStatisticsPicker();
        runtime->moveStatisticsPicker(-1);
        try {
            runtime->selectStatisticsPickerMonth(month);
        } catch (const CalendarNavigationError& error) {
            EXPECT_EQ(error.month(), (YearMonth{std::nullopt, 2025, month, false}));
            EXPECT_TRUE(runtime->isStatisticsPickerPresented());
            continue;
        }
        ++chosen;
        EXPECT_FALSE(runtime->isStatisticsPickerPresented());
        EXPECT_EQ(runtime->calendarSelectorYearMonth(runtime->selectedStatisticsMonth()),
                  (YearMonth{std::nullopt, 2025, month, false}));
        // The picker marks that cell and names it in English.
        runtime->showStatisticsPicker();
        const auto picker = *runtime->statisticsPicker();
        EXPECT_EQ(picker.headerLabel, StatisticsPresentation::monthName(month, true) + " 2025");
        EXPECT_TRUE(picker.monthChoices[static_cast<std::size_t>(month - 1)].isSelected);
    }
    EXPECT_GE(chosen, 10);
}

// The runtime follows its records change by change for the statistics; a presentation of its own over the same
// snapshot reads every record afresh. Both must give the same rows and summaries, for every month the changes touch
// and for all time, after each kind of change, in either calendar.
TEST_F(ApplicationRuntimeStatisticsTests, StatisticsFollowedChangeByChangeEqualAFreshReadAfterEveryChange) {
    auto config = configuration();
    seedRecords(config);
    auto runtime = makeRuntime(config);
    std::mt19937 random(7);
    std::vector<CalendarDate> days;
    std::vector<YearMonth> months;
    const auto useCalendar = [&] {
        days.clear();
        months.clear();
        for (Instant day = noonOf(2025, 12, 20); day <= now; day = *newYorkGregorian.addingDays(1, day)) {
            days.push_back(*CalendarDate::from(day, config.calendar(), config.today.era.has_value()));
            if (std::find(months.begin(), months.end(), days.back().yearMonth()) == months.end()) {
                months.push_back(days.back().yearMonth());
            }
        }
    };
    useCalendar();

    const auto expectFresh = [&](const std::string& step) {
        SCOPED_TRACE(step);
        const CalendarMonthPresentation monthPresentation(config.calendar(), config.presentationCalendar());
        const StatisticsPresentation fresh(monthPresentation);
        const auto& snapshot = runtime->recording().snapshot();
        const auto today = *CalendarDate::from(now, config.calendar(), config.today.era.has_value());
        runtime->selectStatisticsMode(StatisticsMode::monthly);
        for (const auto& month : months) {
            runtime->selectStatisticsMonth(month);
            EXPECT_EQ(runtime->monthlyStatisticsRows(), fresh.monthlyStatisticsRows(snapshot, month, today));
            EXPECT_EQ(runtime->statisticsSummary(),
                      fresh.statisticsSummary(StatisticsMode::monthly, snapshot, month, today));
        }
        runtime->selectStatisticsMode(StatisticsMode::lifetime);
        EXPECT_EQ(runtime->lifetimeStatisticsRows(), fresh.lifetimeStatisticsRows(snapshot, today));
        EXPECT_EQ(runtime->statisticsSummary(),
                  fresh.statisticsSummary(StatisticsMode::lifetime, snapshot, today.yearMonth(), today));
    };
    // Records, changes the level of, or clears one record of a current activity on a day it can be recorded (an
    // activity starting after today has none).
    const auto changeRecords = [&](int count) {
        const auto recordable = [&](const VisibleActivityPreset& preset) {
            std::vector<CalendarDate> result;
            std::copy_if(days.begin(), days.end(), std::back_inserter(result), [&](const CalendarDate& day) {
                const auto order = day.comparison(preset.trackingStart, config.calendar());
                return order && *order >= 0;
            });
            return result;
        };
        for (int change = 0; change < count; ++change) {
            std::vector<std::pair<Uuid, std::vector<CalendarDate>>> choices;
            for (const auto& preset : runtime->activityPresets()) {
                if (auto dates = recordable(preset); !dates.empty()) {
                    choices.emplace_back(preset.id, std::move(dates));
                }
            }
            if (choices.empty()) {
                return;
            }
            const auto& [id, dates] = choices[random() % choices.size()];
            const auto date = dates[random() % dates.size()];
            const auto kind = random() % 3;
            runtime->selectCalendarMonth(date.yearMonth());
            runtime->activateCalendarDate(date);
            if (kind == 0) {
                runtime->clearActivityRecord(id);
            } else {
                runtime->setCompletionLevel(kind == 1 ? CompletionLevel::complete : CompletionLevel::partial, id);
            }
            runtime->closeDateInspector();
            expectFresh("change " + std::to_string(change) + " of " + date.persistenceValue());
        }
    };

    expectFresh("start");
    changeRecords(25);
    runtime->requestActivityPresetDeletion(testID(1));
    runtime->confirmActivityPresetDeletion();
    ASSERT_TRUE(
        std::any_of(runtime->endedActivitySeries().begin(), runtime->endedActivitySeries().end(),
                    [](const VisibleEndedActivitySeries& ended) { return ended.activitySeriesID == testID(1); }));
    expectFresh("deleted activity");
    changeRecords(10);

    // The same store in the Chinese calendar.
    runtime.reset();
    const auto chinese = configuration({}, ApplicationCalendarIdentifier::chinese);
    config = configuration(*CalendarDate::from(now, chinese.calendar(), true), ApplicationCalendarIdentifier::chinese);
    runtime = makeRuntime(config);
    useCalendar();
    expectFresh("chinese calendar");
    changeRecords(20);

    for (const auto scope : {HistoryClearingScope::history, HistoryClearingScope::all}) {
        runtime->requestHistoryClearing(scope);
        scope == HistoryClearingScope::history ? runtime->clearHistory() : runtime->clearAllData();
        expectFresh("cleared " + std::string(rawValue(scope)));
        changeRecords(5);
    }
}

// An activity added today is tracked for one day, and so is one added and deleted today: all time counts that day as
// the month does, in the rows and in the totals, whether the kept tally follows the record or is read afresh.
TEST_F(ApplicationRuntimeStatisticsTests, AllTimeCountsAnActivityTrackedForTheOneDayOfToday) {
    const auto runtime = makeRuntime(configuration());
    const auto today = gregorianDay(2026, 3, 10);
    runtime->showStatistics();
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    const Uuid running = runtime->createActivityPreset("Running", "#9B8ED0");
    const Uuid swimming = runtime->createActivityPreset("Swimming", "#E4B96B");
    EXPECT_THAT(describe(runtime->lifetimeStatisticsRows()),
                ElementsAre("Running 0/1 p0 0% 0%", "Swimming 0/1 p0 0% 0%"));

    runtime->dismissStatistics();
    runtime->activateCalendarDate(today);
    runtime->setCompletionLevel(CompletionLevel::complete, running);
    runtime->setCompletionLevel(CompletionLevel::partial, swimming);
    runtime->closeDateInspector();
    const auto followed = describe(runtime->lifetimeStatisticsRows());
    EXPECT_THAT(followed, ElementsAre("Running 1/1 p0 100% 100%", "Swimming 1/1 p1 100% 50%"));
    EXPECT_THAT(describe(runtime->monthlyStatisticsRows()), ElementsAreArray(followed));

    // Deleted today, it ends on the day it started and keeps its record.
    runtime->requestActivityPresetDeletion(swimming);
    runtime->confirmActivityPresetDeletion();
    const auto ended = runtime->endedActivitySeries();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].trackingStart, today);
    EXPECT_EQ(ended[0].trackingEnd, today);
    runtime->showStatistics();
    runtime->selectStatisticsMode(StatisticsMode::lifetime);
    EXPECT_THAT(describe(runtime->lifetimeStatisticsRows()),
                ElementsAre("Running 1/1 p0 100% 100%", "Swimming 1/1 p1 100% 50% ended"));
    const auto summary = runtime->statisticsSummary();
    EXPECT_EQ(summary.recordingDayCount, 1);
    EXPECT_EQ(summary.recordedDayCount, 2);
    EXPECT_EQ(summary.reportingDayCount, 2);
    EXPECT_EQ(summary.recordingRateText, "100%");
    ASSERT_TRUE(summary.mostConsistentActivity);
    EXPECT_EQ(summary.mostConsistentActivity->activityName, "Running");
}

} // namespace
