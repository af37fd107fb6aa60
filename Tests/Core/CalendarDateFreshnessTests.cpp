/*
 * Checks how the current date is kept up to date as a day ends, without waiting for a real
 * midnight. CalendarDateFreshness gets its time and its waits from a CalendarDateClock. TestClock
 * supplies one whose time the test sets, and it records the target of each wait. A test sets the
 * time before building the object, because construction already reads the clock and arms the first
 * wait. It then moves the time and runs the event loop, which lets the wait wake, publish the new
 * date and arm the next wait. One test runs the system clock's waits in real time instead.
 */
#include "Core/CalendarDateFreshness.h"
#include "Support/EventLoop.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Tokyo has no daylight saving time, so each day used here is exactly 86400 seconds long and
// offsets into a day can be plain seconds.
const Calendar tokyo = Calendar::gregorian("en_US", "Asia/Tokyo", 1);

Instant tokyoTime(int year, int month, int day, double secondsIntoDay = 0) {
    return tokyo.date({std::nullopt, year, month, day, std::nullopt})->addingSeconds(secondsIntoDay);
}

// 86340 seconds into the day, which is 23:59:00.
constexpr double oneMinuteBeforeMidnight = 86400 - 60;

// A clock whose time the test sets and whose waits end once that time reaches their target.
struct TestClock {
    struct State {
        Instant now;
        // One entry for each wait begun, in order and never removed, so its size counts how often
        // a wait was armed.
        std::vector<Instant> targets;
        int activeWaits = 0;
        // Waits that go on after being cancelled, as a wait that is already waking would.
        bool ignoresCancellation = false;
    };

    // Shared with the waits, which may still be unwinding on the event loop after the object that
    // started them is gone.
    std::shared_ptr<State> state = std::make_shared<State>();

    CalendarDateClock clock() const {
        // Both functions capture a copy of the pointer, so the clock stays usable without the
        // TestClock. The test changes the time through the same State.
        return CalendarDateClock{[state = state] { return state->now; },
                                 [state = state](Instant target) { return wait(state, target); }};
    }

    static Task<void> tick() { co_await sleepFor(0.001); }

    // The state is passed by value so that the coroutine's own frame keeps it alive across
    // suspensions. The first part runs as soon as the wait is called: tests read targets and
    // activeWaits without running the event loop first.
    static Task<void> wait(std::shared_ptr<State> state, Instant target) {
        state->targets.push_back(target);
        ++state->activeWaits;
        // The count goes down in a destructor so that it falls however the wait ends, whether the
        // target is reached or a cancellation unwinds the coroutine.
        struct Active {
            std::shared_ptr<State> state;
            ~Active() { --state->activeWaits; }
        } active{state};
        while (state->now < target) {
            if (state->ignoresCancellation) {
                co_await tick();
            } else {
                // Sleeping directly here lets a cancelled wait end early. The refresh test relies
                // on it when it expects activeWaits to drop to 1 while the time is still before
                // midnight.
                co_await sleepFor(0.001);
            }
        }
    }
};

struct PublishedDates {
    std::vector<CalendarDate> dates;
    void observe(CalendarDateFreshness& freshness) {
        // The connection holds a plain pointer to this object, so it must stay in place and alive
        // for as long as the signal can fire. Dates published before observe() is called are not
        // recorded, which includes the one set during construction.
        QObject::connect(&freshness, &CalendarDateFreshness::publishedDateChanged,
                         [this](const CalendarDate& date) { dates.push_back(date); });
    }
};

TEST(CalendarDateFreshnessTests, AFixedTodayNeverFollowsTheClock) {
    TestClock clock;
    clock.state->now = tokyoTime(2025, 3, 9, oneMinuteBeforeMidnight);
    const auto configured = CalendarDate::make(2024, 1, 2);
    // The false argument turns off following the clock, so the configured date is today for good.
    CalendarDateFreshness freshness(tokyo, configured, false, clock.clock());

    freshness.refresh();
    clock.state->now = tokyoTime(2025, 3, 10);
    EXPECT_EQ(freshness.currentDate(), configured);
    EXPECT_EQ(freshness.publishedDate(), configured);
    // A sample still takes its instant from the clock, which is now a day further on, while its
    // date stays the configured one.
    const auto sample = freshness.sample();
    EXPECT_EQ(sample.instant, clock.state->now);
    EXPECT_EQ(sample.calendarDate, configured);
    // Neither construction nor refresh() began a wait, as a fixed date has no day end to wait for.
    EXPECT_TRUE(clock.state->targets.empty());
}

TEST(CalendarDateFreshnessTests, TheDayEndPublishesTheNextDayOnceAndArmsTheFollowingOne) {
    TestClock clock;
    clock.state->now = tokyoTime(2025, 3, 9, oneMinuteBeforeMidnight);
    CalendarDateFreshness freshness(tokyo, CalendarDate::make(2024, 1, 2), true, clock.clock());
    PublishedDates published;
    published.observe(freshness);

    // The configured date in 2024 is not used as today here: when the clock is followed, the first
    // published date is already read from it.
    EXPECT_EQ(freshness.publishedDate(), CalendarDate::make(2025, 3, 9));
    ASSERT_EQ(clock.state->targets.size(), 1U);
    EXPECT_EQ(clock.state->targets[0], tokyoTime(2025, 3, 10));
    EXPECT_DOUBLE_EQ(clock.state->targets[0].secondsSince(clock.state->now), 60);

    // Past midnight, reading today already gives the new day; observers hear of it when the task wakes.
    clock.state->now = tokyoTime(2025, 3, 10, 0.5);
    EXPECT_EQ(freshness.currentDate(), CalendarDate::make(2025, 3, 10));
    EXPECT_TRUE(published.dates.empty());

    ASSERT_TRUE(runEventLoopUntil([&] { return !published.dates.empty(); }));
    // Keep running for a while after the first signal, so that a second publication of the same
    // day would show up.
    runEventLoopFor(std::chrono::milliseconds(20));
    EXPECT_EQ(published.dates, std::vector<CalendarDate>{CalendarDate::make(2025, 3, 10)});
    EXPECT_EQ(freshness.publishedDate(), CalendarDate::make(2025, 3, 10));
    ASSERT_EQ(clock.state->targets.size(), 2U);
    EXPECT_EQ(clock.state->targets[1], tokyoTime(2025, 3, 11));
    // The wait that woke has ended and one for the following midnight has taken its place.
    EXPECT_EQ(clock.state->activeWaits, 1);
}

TEST(CalendarDateFreshnessTests, RefreshesReplaceThePendingTaskAndStaleTasksStayQuiet) {
    TestClock clock;
    clock.state->now = tokyoTime(2025, 3, 9, oneMinuteBeforeMidnight);
    CalendarDateFreshness freshness(tokyo, CalendarDate::make(2025, 3, 9), true, clock.clock());
    freshness.refresh();
    freshness.refresh();
    runEventLoopFor(std::chrono::milliseconds(20));
    // One wait from construction and one from each refresh. All three were begun, but the first
    // two were cancelled when they were replaced.
    EXPECT_EQ(clock.state->targets.size(), 3U);
    EXPECT_EQ(clock.state->activeWaits, 1);

    // Even when replaced waits still wake, only the current schedule acts.
    clock.state->ignoresCancellation = true;
    freshness.refresh();
    freshness.refresh();
    PublishedDates published;
    published.observe(freshness);
    clock.state->now = tokyoTime(2025, 3, 10, 1);
    ASSERT_TRUE(runEventLoopUntil([&] { return !published.dates.empty(); }));
    runEventLoopFor(std::chrono::milliseconds(30));
    EXPECT_EQ(published.dates.size(), 1U);
    // Three earlier waits, two from the refreshes above and one armed after midnight. A replaced
    // wait that acted on waking would add a seventh target or a second published date.
    ASSERT_EQ(clock.state->targets.size(), 6U);
    EXPECT_EQ(clock.state->targets.back(), tokyoTime(2025, 3, 11));
    EXPECT_EQ(clock.state->activeWaits, 1);
}

TEST(CalendarDateFreshnessTests, AFixedInstantJustBeforeMidnightReArmsAtMostOnceASecond) {
    TestClock clock;
    const Instant fixed = tokyoTime(2025, 3, 10).addingSeconds(-0.001);
    clock.state->now = fixed;
    CalendarDateFreshness freshness(tokyo, CalendarDate::make(2025, 3, 9), true, clock.clock());
    ASSERT_EQ(clock.state->targets.size(), 1U);
    // Midnight is only a millisecond away, so the minimum wait decides the target, which therefore
    // lies past midnight.
    EXPECT_EQ(clock.state->targets[0], fixed.addingSeconds(CalendarDateFreshness::minimumEndOfDayWait));

    // With the system clock the wait really lasts a second: no burst of wakes.
    int reads = 0;
    {
        // The time stays fixed while the waits are real, so on each wake it is still 9 March and
        // the object has to arm again. The inner scope ends it before reads is checked.
        CalendarDateFreshness systemFreshness(tokyo, CalendarDate::make(2025, 3, 9), true,
                                              CalendarDateClock::system([&reads, fixed] {
                                                  ++reads;
                                                  return fixed;
                                              }));
        PublishedDates published;
        published.observe(systemFreshness);
        runEventLoopFor(std::chrono::milliseconds(1500));
        EXPECT_TRUE(published.dates.empty());
        EXPECT_EQ(systemFreshness.currentDate(), CalendarDate::make(2025, 3, 9));
    }
    // At least 2 shows that the clock was read again after the first time. Without the minimum,
    // the wait would be a millisecond each time, and 1.5 seconds would bring far more than 7
    // reads.
    EXPECT_GE(reads, 2);
    EXPECT_LE(reads, 7);
}

TEST(CalendarDateFreshnessTests, TodayKeepsAnEraExactlyWhenTheConfiguredTodayHasOne) {
    const Calendar chinese("chinese", "zh_CN", "Asia/Shanghai", 2);
    TestClock clock;
    clock.state->now = Instant::fromUnixSeconds(1753416000); // 25 July 2025, the first day of the leap sixth month
    // The configured date only decides whether today has an era; its month and day are not carried
    // over. The object is built directly in the variable, with no copy or move.
    const auto withEra = CalendarDateFreshness(chinese, CalendarDate::make(42, 1, 1, 78), true, clock.clock());
    EXPECT_EQ(withEra.currentDate(), CalendarDate::make(42, 6, 1, 78, true));
    const auto withoutEra = CalendarDateFreshness(chinese, CalendarDate::make(42, 1, 1), true, clock.clock());
    EXPECT_EQ(withoutEra.currentDate(), CalendarDate::make(42, 6, 1, std::nullopt, true));
    EXPECT_EQ(withoutEra.sample().calendarDate, CalendarDate::make(42, 6, 1, std::nullopt, true));
}

TEST(CalendarDateFreshnessTests, DestructionCancelsThePendingTask) {
    TestClock clock;
    clock.state->now = tokyoTime(2025, 3, 9, oneMinuteBeforeMidnight);
    {
        CalendarDateFreshness freshness(tokyo, CalendarDate::make(2025, 3, 9), true, clock.clock());
        EXPECT_EQ(clock.state->activeWaits, 1);
    }
    // The time never reaches midnight here, so only cancellation can end the wait. It may need the
    // event loop to finish unwinding, hence the check after the scope and not inside it.
    EXPECT_TRUE(runEventLoopUntil([&] { return clock.state->activeWaits == 0; }));
}

TEST(CalendarDateFreshnessTests, TheSystemClockWaitsForTheDifferenceAndStopsWhenCancelled) {
    // The clock's time never moves, so a wait cannot end by seeing its target reached. Its length
    // has to come from the difference between target and now, here 0.05 seconds, measured below
    // with the steady clock.
    const Instant now = Instant::fromUnixSeconds(1741563000);
    const auto clock = CalendarDateClock::system([now] { return now; });
    EXPECT_EQ(clock.now(), now);

    const auto started = std::chrono::steady_clock::now();
    awaitTask(clock.waitUntil(now.addingSeconds(0.05)));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(50));
    // A target already in the past completes normally instead of throwing.
    awaitTask(clock.waitUntil(now.addingSeconds(-10)));

    // An hour's wait cannot finish within the two seconds given below, so the error has to come
    // from the cancellation.
    const auto cancelled = clock.waitUntil(now.addingSeconds(3600));
    cancelled.cancel();
    EXPECT_THROW(awaitTask(cancelled, std::chrono::seconds(2)), CancellationError);
}

} // namespace
