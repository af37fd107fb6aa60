/*
 * Compares the toolkit's measurements of day cells, activity lines and application regions with
 * frames read straight from a real root view. SetUp seeds a store and shows the view over it; the
 * tests then take days and lines from the runtime's month, pass them to a measuring function and
 * look up the results by identifier. The seeded records fix the expected counts. Measuring lines
 * is asynchronous and runs on a fake clock, which also shows how long it paused. What the grid
 * does not show is either an error naming it or, for application regions, simply left out.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/Toolkit/AcceptanceGeometry.h"
#include "AcceptanceRun/Support/FakeTiming.h"
#include "Support/RootViewTest.h"

#include <gmock/gmock.h>

namespace {

using namespace AcceptanceProcessReporter;
using testing::Contains;
using testing::IsEmpty;
using testing::SizeIs;

// The measurements on the real root view over a store with records.
class AcceptanceGeometryTest : public RootViewTest {
protected:
    // Tasks wait on this clock through timing(); sleeps tells how often they paused and slept for
    // how long in total.
    FakeTiming clock;

    void SetUp() override {
        // One configuration serves both seeding and showing, so the view opens over the records
        // just written.
        const ApplicationConfiguration config = configuration();
        seed(config, [](LocalPersistence& store) {
            // Five activities on one day: three lines and an overflow marker at the window's size.
            for (int number = 1; number <= 5; ++number) {
                addActivity(store, number, gregorianDay(2026, 3, 1));
                record(store, number, gregorianDay(2026, 3, 4));
            }
            // A single line on a second day: with the three visible ones of March 4, the presented
            // month has 3 + 1 = 4 lines.
            record(store, 1, gregorianDay(2026, 3, 9), CompletionLevel::partial);
        });
        show(config);
    }

    // Handles just the accessibility error; another exception escapes and fails the test rather
    // than passing for an expected text.
    template <typename Action> static std::string outcome(Action action) {
        try {
            action();
        } catch (const AcceptanceAccessibilityError& error) {
            return error.what();
        }
        return "done";
    }

    // Cuts the days to what the grid shows. The runtime's month keeps all five lines of March 4,
    // while the presented day has three, so tests that measure successfully start from here and
    // tests that want a missing line use the uncut month.
    std::vector<VisibleCalendarDay> presentedDays() {
        std::vector<VisibleCalendarDay> days;
        for (const VisibleCalendarDay& day : runtime().calendarMonth().days) {
            days.push_back(day.presented(false));
        }
        return days;
    }
};

TEST_F(AcceptanceGeometryTest, EveryDayCellIsMeasuredAndTheFirstMissingOneIsNamed) {
    std::vector<VisibleCalendarDay> days = runtime().calendarMonth().days;
    const auto sizes = renderedDayCellSizes(days);
    // Six weeks of seven days, so the cells of neighbouring months that fill the grid are measured
    // too.
    ASSERT_THAT(sizes, SizeIs(42));
    const QRectF first = frame(days.front().accessibilityIdentifier);
    EXPECT_EQ(sizes.at(days.front().accessibilityIdentifier), (VisibleElementSize{first.width(), first.height()}));
    // Asking for no days gives an empty map, not an error.
    EXPECT_TRUE(renderedDayCellSizes({}).empty());

    VisibleCalendarDay unknown = days[5];
    unknown.accessibilityIdentifier = "calendar-day:none:1999:1:1:ordinary";
    VisibleCalendarDay another = days[6];
    another.accessibilityIdentifier = "calendar-day:none:1999:1:2:ordinary";
    // One unknown day lands at index 3 and the other at the very end, so an error naming the first
    // shows that the days are taken in the given order.
    days.insert(days.begin() + 3, unknown);
    days.push_back(another);
    EXPECT_EQ(outcome([&] { renderedDayCellSizes(days); }),
              AcceptanceAccessibilityError::calendarDayCellNotFound(unknown.accessibilityIdentifier).what());
}

TEST_F(AcceptanceGeometryTest, LinesAreMeasuredAfterAPauseAndNoLinesNeedNone) {
    const Task<std::map<std::string, VisibleElementFrame>> none = renderedActivityLineFrames({}, clock.timing());
    EXPECT_TRUE(awaitTask(none).empty());
    // With nothing to measure, the task returns without touching the clock at all.
    EXPECT_EQ(clock.sleeps, 0);

    std::vector<VisibleActivityLine> lines;
    for (const VisibleCalendarDay& day : presentedDays()) {
        lines.insert(lines.end(), day.activityLines.begin(), day.activityLines.end());
    }
    ASSERT_THAT(lines, SizeIs(4));
    const Task<std::map<std::string, VisibleElementFrame>> measured = renderedActivityLineFrames(lines, clock.timing());
    const auto frames = awaitTask(measured);
    // The empty request above used the same clock, so an exact match means one settle time was
    // spent in total.
    EXPECT_EQ(clock.slept, activityLineSettleTime);
    ASSERT_THAT(frames, SizeIs(4));
    // The expected frame is read from the element itself, in the same coordinates the measurement
    // reports.
    const QRectF global = *element(lines.front().accessibilityIdentifier).frame();
    EXPECT_EQ(frames.at(lines.front().accessibilityIdentifier),
              (VisibleElementFrame{global.x(), global.y(), global.width(), global.height()}));

    // A line the grid does not show (the fourth of the overflowing day).
    const VisibleCalendarMonth month = runtime().calendarMonth();
    // Searches the uncut month, where the day still has its five lines; the month stays in a
    // variable because the iterator points into its days.
    const auto overflowing = std::find_if(month.days.begin(), month.days.end(),
                                          [](const auto& day) { return day.activityLines.size() == 5; });
    ASSERT_NE(overflowing, month.days.end());
    // Indexes 0 to 2 are the three lines on screen, so index 3 is the first one without an
    // element.
    const VisibleActivityLine hidden = overflowing->activityLines[3];
    EXPECT_EQ(outcome([&] { awaitTask(renderedActivityLineFrames({hidden}, clock.timing())); }),
              AcceptanceAccessibilityError::activityLineNotFound(hidden.accessibilityIdentifier).what());
}

TEST_F(AcceptanceGeometryTest, ContentTextsAreTheLabelsOfTheDaysThenOfTheirLinesAndOverflowMarkers) {
    const std::vector<VisibleCalendarDay> days = presentedDays();
    const std::vector<std::string> texts = renderedCalendarContentAccessibilityTexts(days);
    const auto today = std::find_if(days.begin(), days.end(), [](const auto& day) { return day.isToday; });
    ASSERT_NE(today, days.end());
    EXPECT_THAT(texts, Contains("Date, " + today->accessibilityLabel + ", today"));
    // The predicate returns the overflow identifier itself, which find_if takes as true when the
    // day has one.
    const auto overflowing =
        std::find_if(days.begin(), days.end(), [](const auto& day) { return day.overflowAccessibilityIdentifier; });
    ASSERT_NE(overflowing, days.end());
    EXPECT_THAT(texts, Contains(overflowing->activityLines.front().accessibilityLabel));

    // The full day, uncut, names a line the grid does not show.
    std::vector<VisibleCalendarDay> uncut = runtime().calendarMonth().days;
    // Just the kind of error is matched, which leaves open the identifier it names.
    EXPECT_THAT(outcome([&] { renderedCalendarContentAccessibilityTexts(uncut); }),
                testing::HasSubstr("calendarContentNotFound"));
}

TEST_F(AcceptanceGeometryTest, ApplicationRegionsOnScreenAreMeasuredAndTheOthersLeftOut) {
    const std::vector<Uuid> rows{testID(1), testID(2)};
    // The row identifiers are valid activities, yet their rows belong to another page, so both row
    // regions must be missing below.
    const auto frames = renderedApplicationRegionFrames(rows, testID(1));
    for (const char* region : {"root", "primary-shell", "top-bar", "month-context", "page-switch", "actions",
                               "primary-content", "previous-month-action", "today-action", "next-month-action",
                               "share-image-action", "statistics-action", "settings-action", "contact-action"}) {
        EXPECT_TRUE(frames.contains(region)) << region;
    }
    const QRectF root = *element("application-root").frame();
    EXPECT_EQ(frames.at("root"), (VisibleElementFrame{root.x(), root.y(), root.width(), root.height()}));
    // No banner, no layer, no activity rows on the calendar page: left out, no error.
    for (const char* region : {"milestone-banner", "settings-dialog", "date-inspector-panel", "activity-row:first",
                               "activity-row:editing", "statistics-root"}) {
        EXPECT_FALSE(frames.contains(region)) << region;
    }
    // Statistics regions are stricter than application regions: off their page the first one
    // missing is an error.
    EXPECT_EQ(outcome([] { renderedStatisticsRegionFrames(); }),
              AcceptanceAccessibilityError::statisticsRegionNotFound("mode").what());
    // Without rows or an edited activity the remaining regions are still measured.
    EXPECT_THAT(renderedApplicationRegionFrames({}, std::nullopt), testing::Not(IsEmpty()));
}

TEST_F(AcceptanceGeometryTest, TheFirstAndTheEditedActivityRowsAreTheRowsNamed) {
    runtime().select(PrimaryPage::activity);
    // The page has to be switched and laid out before its rows have frames to read.
    settle();
    const std::vector<Uuid> rows{testID(1), testID(2), testID(3), testID(4), testID(5)};
    const auto frames = renderedApplicationRegionFrames(rows, testID(3));
    // Reads a row's frame by its activity's identifier, independently of the region names under
    // test.
    const auto rowFrame = [this](int number) {
        const QRectF frame = *element("activity-row:" + testID(number).uuidString()).frame();
        return VisibleElementFrame{frame.x(), frame.y(), frame.width(), frame.height()};
    };
    ASSERT_TRUE(frames.contains("activity-row:first"));
    ASSERT_TRUE(frames.contains("activity-row:editing"));
    EXPECT_EQ(frames.at("activity-row:first"), rowFrame(1));
    // Guards against taking the last row for the first, and against rows that all report one and
    // the same frame.
    EXPECT_NE(frames.at("activity-row:first"), rowFrame(5));
    EXPECT_EQ(frames.at("activity-row:editing"), rowFrame(3));
}

} // namespace
