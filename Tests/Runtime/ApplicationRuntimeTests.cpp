#include "Core/ApplicationMetadata.h"
#include "Core/CalendarStorageMigration.h"
#include "Core/SeptemberScreenshotData.h"
#include "Platform/ModelStoreError.h"
#include "Support/RuntimeTestSupport.h"

#include <QFile>
#include <fstream>
#include <gmock/gmock.h>

namespace {

using Error = CalendarNavigationError;

class ApplicationRuntimeTests : public RuntimeTest {};

template <typename Action> std::optional<Error> navigationError(Action action) {
    try {
        action();
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

// ---- Construction and state

TEST_F(ApplicationRuntimeTests, StartsOnTheCalendarOfTodaysMonthWithEverythingClosed) {
    // The clock says another year: a fixed today wins for the month and the picker.
    now = noonOf(2031, 7, 4);
    const auto runtime = makeRuntime(configuration(gregorianDay(2026, 3, 10)));

    EXPECT_EQ(runtime->selectedPage(), PrimaryPage::calendar);
    const YearMonth march{std::nullopt, 2026, 3, false};
    EXPECT_EQ(runtime->selectedMonth(), march);
    EXPECT_EQ(runtime->selectedStatisticsMonth(), march);
    EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2026);
    EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), 2020);
    EXPECT_EQ(runtime->statisticsPickerMode(), StatisticsPickerMode::month);
    EXPECT_EQ(runtime->selectedStatisticsMode(), StatisticsMode::monthly);
    EXPECT_FALSE(runtime->isStatisticsPresented() || runtime->isStatisticsPickerPresented() ||
                 runtime->isSettingsPresented() || runtime->isHistoryClearingConfirmationPresented());
    EXPECT_EQ(runtime->statisticsOrigin(), std::nullopt);
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    EXPECT_EQ(runtime->dateInspector(), std::nullopt);
    EXPECT_EQ(runtime->historyClearingScope(), HistoryClearingScope::history);
    EXPECT_EQ(runtime->activityPresetEditSession(), std::nullopt);
    EXPECT_EQ(runtime->activityValidationFeedback(), std::nullopt);
    EXPECT_EQ(runtime->productTelemetryParticipation(), ProductTelemetryParticipation::unavailable);
    EXPECT_EQ(runtime->productTelemetryDisclosure(), std::nullopt);
    EXPECT_EQ(runtime->telemetryIdentifier(), std::nullopt);
    EXPECT_EQ(runtime->productTelemetryAdapter(), nullptr);
    EXPECT_FALSE(runtime->isShareImagePreviewPresented());
    EXPECT_EQ(runtime->sharedMonth(), std::nullopt);
    EXPECT_EQ(runtime->presentedMainContent(), "Calendar");
    EXPECT_EQ(runtime->applicationMetadata().appVersion, "1.0.0");
    EXPECT_EQ(runtime->currentInstant(), now);

    // The installation identifier is made once and kept with the store.
    const std::string identity = runtime->localStorageIdentity();
    ASSERT_TRUE(Uuid::fromString(identity).has_value());
    EXPECT_EQ(makeRuntime(configuration())->localStorageIdentity(), identity);
}

TEST_F(ApplicationRuntimeTests, PickerBlockStartsAtTheMultipleOfTwentyBelowTodaysYear) {
    for (const auto& [year, blockStart] : std::vector<std::pair<int, int>>{{2039, 2020}, {2040, 2040}}) {
        SCOPED_TRACE(year);
        const auto runtime = makeRuntime(configuration(gregorianDay(year, 6, 1)));
        EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), year);
        EXPECT_EQ(runtime->statisticsPickerYearBlockStart(), blockStart);
    }
}

TEST_F(ApplicationRuntimeTests, TheClockIsTheProviderElseTheFixedInstantElseTheSystemTime) {
    const auto provided = makeRuntime(configuration());
    now = noonOf(2026, 3, 11);
    EXPECT_EQ(provided->currentInstant(), now);

    auto fixed = configuration();
    fixed.currentInstant = noonOf(2025, 1, 1);
    {
        ApplicationRuntime runtime(fixed);
        EXPECT_EQ(runtime.currentInstant(), *fixed.currentInstant);
        EXPECT_EQ(runtime.currentInstant(), *fixed.currentInstant);
    }
    {
        ApplicationRuntime runtime(configuration());
        const Instant before = Instant::now();
        const Instant reading = runtime.currentInstant();
        EXPECT_LE(before, reading);
        EXPECT_LE(reading, Instant::now());
    }
}

TEST_F(ApplicationRuntimeTests, StartUpErrorsPassThroughUnchanged) {
    {
        // A file where the store's folder should be.
        auto config = configuration();
        std::ofstream(folder() / "occupied") << "x";
        config.storeURL = folder() / "occupied" / "Morrowleaf.store";
        EXPECT_THROW(makeRuntime(config), FileSystemError);
    }
    {
        auto config = configuration();
        config.storeURL = folder() / "garbage" / "Morrowleaf.store";
        std::filesystem::create_directories(config.storeURL.parent_path());
        std::ofstream(config.storeURL) << std::string(4096, 'g');
        try {
            makeRuntime(config);
            ADD_FAILURE() << "no error";
        } catch (const ModelStoreError& error) {
            EXPECT_EQ(error.errorCase(), ModelStoreError::Case::notADatabase);
        }
    }
    {
        editStore([](ModelContext& context) {
            context.insert(std::make_shared<ApplicationMetadata>("calendarIdentifier", "martian"));
        });
        try {
            makeRuntime(configuration());
            ADD_FAILURE() << "no error";
        } catch (const CalendarStorageMigrationError& error) {
            EXPECT_EQ(error, CalendarStorageMigrationError::invalidCalendarIdentifier("martian"));
        }
    }
    {
        // The screenshot copy needs activities.
        auto config = configuration(gregorianDay(2026, 10, 2));
        config.storeURL = folder() / "empty" / "Morrowleaf.store";
        try {
            makeRuntime(config, {}, true);
            ADD_FAILURE() << "no error";
        } catch (const ScreenshotDataError& error) {
            EXPECT_EQ(error.errorCase(), ScreenshotDataError::Case::noActivityPresets);
        }
    }
}

TEST_F(ApplicationRuntimeTests, ScreenshotModeShowsSeptember2026FromACopyOfTheStore) {
    const auto config = configuration(gregorianDay(2026, 10, 2));
    seed(config, [](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        addActivity(store, 2, gregorianDay(2026, 1, 1));
    });
    const std::string stored = storeDump(storePath());
    {
        const auto runtime = makeRuntime(config, {}, true);
        const YearMonth september{std::nullopt, 2026, 9, false};
        EXPECT_EQ(runtime->selectedMonth(), september);
        EXPECT_EQ(runtime->selectedStatisticsMonth(), september);
        EXPECT_EQ(runtime->statisticsPickerDisplayedYear(), 2026);
        EXPECT_GE(runtime->recordingDayTotal(), 24);
        EXPECT_EQ(runtime->modelContainer().configuration().name(), LocalPersistence::inMemoryConfigurationName);

        const auto month = runtime->calendarMonth();
        const auto lines = std::count_if(month.days.begin(), month.days.end(),
                                         [](const VisibleCalendarDay& day) { return !day.activityLines.empty(); });
        EXPECT_GE(lines, 24);
    }
    // The on-disk store keeps what it had (apart from the installation identifier the copy never asks it for).
    EXPECT_EQ(storeDump(storePath()), stored);
}

TEST_F(ApplicationRuntimeTests, EqualWritesAreSilentAndDifferentOnesNotifyOnce) {
    const auto runtime = makeRuntime(configuration());
    SignalCount page(*runtime, &ApplicationRuntime::selectedPageChanged);
    SignalCount month(*runtime, &ApplicationRuntime::selectedMonthChanged);
    SignalCount date(*runtime, &ApplicationRuntime::selectedCalendarDateChanged);
    SignalCount toast(*runtime, &ApplicationRuntime::activityValidationToastMessageChanged);
    SignalCount any(*runtime, &ApplicationRuntime::stateChanged);

    runtime->setSelectedPage(PrimaryPage::calendar);
    runtime->setSelectedMonth(runtime->selectedMonth());
    runtime->setSelectedCalendarDate(std::nullopt);
    runtime->setActivityValidationToastMessage(std::nullopt);
    runtime->showToday();
    runtime->closeDateInspector();
    EXPECT_EQ(page.count + month.count + date.count + toast.count + any.count, 0);

    runtime->setSelectedPage(PrimaryPage::activity);
    runtime->setSelectedPage(PrimaryPage::activity);
    runtime->selectCalendarMonth({std::nullopt, 2026, 4, false});
    runtime->selectCalendarMonth({std::nullopt, 2026, 4, false});
    runtime->setActivityValidationToastMessage("Enter an activity name");
    runtime->setActivityValidationToastMessage("Enter an activity name");
    EXPECT_EQ(page.count, 1);
    EXPECT_EQ(month.count, 1);
    EXPECT_EQ(toast.count, 1);
    EXPECT_EQ(any.count, 3);
}

TEST_F(ApplicationRuntimeTests, StoredMilestoneAtStartUp) {
    const auto base = configuration();
    seed(base, [&](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        record(store, 1, gregorianDay(2026, 3, 1));
        // Recognised two days ago: over.
        store.replaceMilestoneRecognition(PersistedMilestoneRecognition{1, now.addingSeconds(-2 * 86400), false});
    });
    // Milestone titles off: loaded, not refreshed, never visible.
    {
        const auto runtime = makeRuntime(base);
        EXPECT_EQ(runtime->milestoneRecognition(now.addingSeconds(-2 * 86400)), std::nullopt);
    }
    EXPECT_TRUE(storedMilestone(base).has_value());
    // On: the refresh at the end of start-up drops it from the store too.
    {
        const auto runtime = makeRuntime(withMilestones(base));
        EXPECT_EQ(runtime->milestoneRecognition(now.addingSeconds(-2 * 86400)), std::nullopt);
    }
    EXPECT_EQ(storedMilestone(base), std::nullopt);

    // A value that no longer decodes reads as none, without an error.
    editStore([](ModelContext& context) {
        context.insert(std::make_shared<ApplicationMetadata>("milestoneRecognition.v1", "{not json"));
    });
    const auto runtime = makeRuntime(withMilestones(base));
    EXPECT_EQ(runtime->milestoneBanner(now), std::nullopt);
}

TEST_F(ApplicationRuntimeTests, BecomingActiveResolvesTodayAndRefreshesTheMilestoneOnly) {
    auto config = withMilestones(configuration());
    config.usesSystemToday = true;
    seed(config, [&](LocalPersistence& store) {
        addActivity(store, 1, gregorianDay(2026, 1, 1));
        record(store, 1, gregorianDay(2026, 3, 1));
        store.replaceMilestoneRecognition(PersistedMilestoneRecognition{1, now.addingSeconds(-3600), false});
    });
    const auto adapter = capturingAdapter();
    ApplicationRuntime::Dependencies dependencies;
    dependencies.productTelemetryAdapter = adapter;
    const auto runtime = makeRuntime(config, dependencies);
    SignalCount today(*runtime, &ApplicationRuntime::todayChanged);
    ASSERT_TRUE(runtime->milestoneRecognition(now).has_value());

    now = noonOf(2026, 3, 11);
    runtime->applicationDidBecomeActive();
    EXPECT_EQ(today.count, 1);
    EXPECT_EQ(runtime->dateFreshness().publishedDate(), gregorianDay(2026, 3, 11));
    EXPECT_EQ(runtime->milestoneRecognition(now), std::nullopt);
    EXPECT_EQ(storedMilestone(config), std::nullopt);
    // Not participating: no flush reaches the adapter.
    EXPECT_TRUE(adapter->effects().empty());
}

// ---- Pages and months

TEST_F(ApplicationRuntimeTests, MonthsAreBoundByTheGregorianYearsAroundToday) {
    const auto runtime = makeRuntime(configuration(gregorianDay(2025, 6, 15)));
    EXPECT_EQ(runtime->supportedGregorianYearRange(), (GregorianYearRange{1976, 2075}));

    const YearMonth january1976{std::nullopt, 1976, 1, false};
    runtime->selectCalendarMonth(january1976);
    EXPECT_EQ(runtime->selectedMonth(), january1976);
    EXPECT_FALSE(runtime->canShowPreviousMonth());
    EXPECT_TRUE(runtime->canShowNextMonth());
    EXPECT_EQ(navigationError([&] { runtime->showPreviousMonth(); }),
              Error::invalidMonth({std::nullopt, 1975, 12, false}));
    EXPECT_EQ(runtime->selectedMonth(), january1976);

    for (const YearMonth refused : {YearMonth{std::nullopt, 1975, 12, false}, YearMonth{std::nullopt, 2076, 1, false},
                                    YearMonth{std::nullopt, 2026, 13, false}}) {
        EXPECT_EQ(navigationError([&] { runtime->selectCalendarMonth(refused); }), Error::invalidMonth(refused));
    }
    runtime->selectCalendarMonth({std::nullopt, 2075, 12, false});
    EXPECT_FALSE(runtime->canShowNextMonth());
    EXPECT_EQ(navigationError([&] { runtime->showNextMonth(); }), Error::invalidMonth({std::nullopt, 2076, 1, false}));
    runtime->showPreviousMonth();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{std::nullopt, 2075, 11, false}));
    EXPECT_EQ(runtime->monthTitle(), "Nov 2075");

    runtime->showToday();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{std::nullopt, 2025, 6, false}));
    EXPECT_EQ(runtime->monthTitle(), "Jun 2025");
}

// A Chinese month that straddles a Gregorian new year counts in the year of its middle.
TEST_F(ApplicationRuntimeTests, ChineseMonthsAreBoundByTheGregorianYearOfTheirMiddle) {
    const Calendar chinese = configuration({}, ApplicationCalendarIdentifier::chinese).calendar();
    const auto today = *CalendarDate::from(noonOf(2025, 6, 15), chinese, true);
    const auto runtime = makeRuntime(configuration(today, ApplicationCalendarIdentifier::chinese));
    EXPECT_EQ(runtime->supportedGregorianYearRange(), (GregorianYearRange{1976, 2075}));

    // Jump close to the lower bound, then step back until refused.
    runtime->selectCalendarMonth(CalendarDate::from(noonOf(1976, 3, 15), chinese, true)->yearMonth());
    while (runtime->canShowPreviousMonth()) {
        runtime->showPreviousMonth();
    }
    const YearMonth first = runtime->selectedMonth();
    EXPECT_EQ(runtime->calendarSelectorYearMonth(first)->year, 1976);
    const auto refused = navigationError([&] { runtime->showPreviousMonth(); });
    ASSERT_TRUE(refused.has_value());
    ASSERT_TRUE(refused->month().has_value());
    EXPECT_EQ(runtime->calendarSelectorYearMonth(*refused->month())->year, 1975);
    EXPECT_EQ(runtime->selectedMonth(), first);
}

TEST_F(ApplicationRuntimeTests, ChineseStepsPassThroughTheLeapMonth) {
    const Calendar chinese = configuration({}, ApplicationCalendarIdentifier::chinese).calendar();
    // 1 September 2025 lies in the seventh month of year 42 of era 78, after the leap sixth month.
    const auto today = *CalendarDate::from(noonOf(2025, 9, 1), chinese, true);
    ASSERT_EQ(today.yearMonth(), (YearMonth{78, 42, 7, false}));
    const auto runtime = makeRuntime(configuration(today, ApplicationCalendarIdentifier::chinese));

    runtime->showPreviousMonth();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{78, 42, 6, true}));
    runtime->showPreviousMonth();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{78, 42, 6, false}));
    runtime->showNextMonth();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{78, 42, 6, true}));
    runtime->showNextMonth();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{78, 42, 7, false}));
    EXPECT_EQ(runtime->monthTitle(), "Sep 2025");
}

TEST_F(ApplicationRuntimeTests, AnOpenDateKeepsTheMonthAndTheActivitiesPageClosesIt) {
    const auto runtime = makeRuntime(configuration());
    runtime->activateCalendarDate(gregorianDay(2026, 3, 9));
    ASSERT_EQ(runtime->selectedCalendarDate(), gregorianDay(2026, 3, 9));

    runtime->selectCalendarMonth({std::nullopt, 2026, 5, false});
    runtime->selectCalendarMonth({std::nullopt, 1900, 1, false}); // out of range, yet no error while a date is open
    runtime->showNextMonth();
    runtime->showPreviousMonth();
    runtime->setSelectedMonth({std::nullopt, 2026, 3, false});
    runtime->showToday();
    EXPECT_EQ(runtime->selectedMonth(), (YearMonth{std::nullopt, 2026, 3, false}));
    // The view's previous and next buttons still follow the range.
    EXPECT_TRUE(runtime->canShowNextMonth());

    runtime->select(PrimaryPage::calendar);
    EXPECT_TRUE(runtime->selectedCalendarDate().has_value());
    runtime->select(PrimaryPage::activity);
    EXPECT_EQ(runtime->selectedCalendarDate(), std::nullopt);
    EXPECT_EQ(runtime->selectedPage(), PrimaryPage::activity);
    EXPECT_EQ(runtime->presentedMainContent(), "Activities");
}

// ---- The month grid through the runtime

TEST_F(ApplicationRuntimeTests, GridFollowsTheConfiguredFirstWeekdayAndCalendar) {
    struct Case {
        const char* name;
        ApplicationCalendarIdentifier calendar;
        std::int64_t firstWeekday;
        std::string firstDayIdentifier;
        std::string firstWeekdayLabel;
    };
    const std::vector<Case> cases = {
        {"gregorian from Sunday", ApplicationCalendarIdentifier::gregorian, 1, "calendar-day:none:2026:3:1:ordinary",
         "Sun"},
        {"gregorian from Monday", ApplicationCalendarIdentifier::gregorian, 2, "calendar-day:none:2026:2:23:ordinary",
         "Mon"},
        // 10 March 2026 is day 22 of the first month of year 43, which starts on Tuesday 17 February.
        {"chinese from Monday", ApplicationCalendarIdentifier::chinese, 2, "calendar-day:78:43:1:1:ordinary", "Mon"},
    };
    for (const auto& gridCase : cases) {
        SCOPED_TRACE(gridCase.name);
        const auto probe = configuration({}, gridCase.calendar, gridCase.firstWeekday);
        const auto today =
            *CalendarDate::from(noonOf(2026, 3, 10), probe.calendar(), preservesEraIdentity(gridCase.calendar));
        const auto config = configuration(today, gridCase.calendar, gridCase.firstWeekday);
        const auto runtime = makeRuntime(config);
        const auto month = runtime->calendarMonth();
        ASSERT_EQ(month.days.size(), 42u);
        EXPECT_EQ(month.weekdayLabels.front(), gridCase.firstWeekdayLabel);
        EXPECT_EQ(month.monthTitle, runtime->monthTitle());
        const auto firstInMonth = std::find_if(month.days.begin(), month.days.end(),
                                               [](const VisibleCalendarDay& day) { return day.isInSelectedMonth; });
        ASSERT_NE(firstInMonth, month.days.end());
        EXPECT_EQ(firstInMonth->date.day, 1);
        if (gridCase.calendar == ApplicationCalendarIdentifier::chinese) {
            EXPECT_EQ(firstInMonth->accessibilityIdentifier, gridCase.firstDayIdentifier);
            EXPECT_EQ(firstInMonth - month.days.begin(), 1); // Tuesday in a week from Monday
        } else {
            EXPECT_EQ(month.days.front().accessibilityIdentifier, gridCase.firstDayIdentifier);
        }
        const auto todayCell = std::find_if(month.days.begin(), month.days.end(),
                                            [](const VisibleCalendarDay& day) { return day.isToday; });
        ASSERT_NE(todayCell, month.days.end());
        EXPECT_EQ(todayCell->date, today);
        EXPECT_EQ(todayCell->accessibilityLabel.find("Tuesday"), 0u);
        EXPECT_TRUE(todayCell->canOpenDateInspector);
        EXPECT_FALSE((todayCell + 1)->canOpenDateInspector);
    }
}

TEST_F(ApplicationRuntimeTests, GridLinesFollowTheRecordsAndCutToTheWindow) {
    const auto config = configuration();
    const CalendarDate day = gregorianDay(2026, 3, 2);
    seed(config, [&](LocalPersistence& store) {
        for (int number = 1; number <= 9; ++number) {
            addActivity(store, number, gregorianDay(2026, 1, 1), number - 1);
            record(store, number, day, number == 1 ? CompletionLevel::partial : CompletionLevel::complete);
        }
        // A deleted activity frozen at the first list position, with a later historical order.
        addActivity(store, 10, gregorianDay(2026, 1, 1), 9);
        record(store, 10, day);
        store.deleteActivityPreset(testID(10), 0, gregorianDay(2026, 3, 5), std::nullopt);
    });
    const auto runtime = makeRuntime(config);
    const auto month = runtime->calendarMonth();
    const auto& cell = month.days[1];
    ASSERT_EQ(cell.date, day);
    ASSERT_EQ(cell.activityLines.size(), 10u);
    EXPECT_EQ(cell.activityLines[0].accessibilityLabel, "Monday, Mar 2, 2026, Activity 1, Partially complete, 50%");
    EXPECT_EQ(cell.activityLines[0].lengthFraction, 0.5);
    EXPECT_EQ(cell.activityLines[0].accessibilityIdentifier,
              "activity-line:" + testID(1).uuidString() + ":none:2026:3:2:ordinary");
    EXPECT_EQ(cell.activityLines[1].activitySeriesID, testID(10));
    EXPECT_EQ(cell.activityLines[1].activityName, "Activity 10");
    EXPECT_EQ(cell.activityLines[2].accessibilityLabel, "Monday, Mar 2, 2026, Activity 2, Complete, 100%");

    const auto windowed = cell.presented(false);
    EXPECT_EQ(windowed.activityLines.size(), 3u);
    EXPECT_EQ(windowed.overflowLabel, "+7");
    EXPECT_EQ(windowed.overflowAccessibilityLabel, "+7, Monday, Mar 2, 2026, 7 more activity records");
    EXPECT_EQ(windowed.overflowAccessibilityIdentifier, "calendar-overflow:none:2026:3:2:ordinary");
    const auto fullScreen = cell.presented(true);
    EXPECT_EQ(fullScreen.activityLines.size(), 7u);
    EXPECT_EQ(fullScreen.overflowLabel, "+3");

    // The grid follows each recorded change, and a failed one leaves it as it was; so do the cells as the window
    // and the full screen show them, each read before the change.
    const auto cellsFollow = [&runtime] {
        const auto whole = runtime->calendarMonth();
        for (const bool isFullScreen : {false, true}) {
            const auto cells = runtime->presentedCalendarMonth(isFullScreen);
            ASSERT_EQ(cells.days.size(), whole.days.size());
            for (std::size_t index = 0; index < whole.days.size(); ++index) {
                EXPECT_EQ(cells.days[index], whole.days[index].presented(isFullScreen)) << index;
            }
        }
    };
    cellsFollow();
    runtime->activateCalendarDate(day);
    runtime->clearActivityRecord(testID(2));
    EXPECT_EQ(runtime->calendarMonth().days[1].activityLines.size(), 9u);
    cellsFollow();
    runtime->modelContainer().mainContext().failNextSaveForTesting(ModelSaveFault::failingWrite);
    EXPECT_ANY_THROW(runtime->clearActivityRecord(testID(3)));
    EXPECT_EQ(runtime->calendarMonth().days[1].activityLines.size(), 9u);
    cellsFollow();
    runtime->setCompletionLevel(CompletionLevel::complete, testID(2));
    EXPECT_EQ(runtime->calendarMonth(), month);
    cellsFollow();
}

} // namespace
