/*
 * Checks the label that a calendar day carries: the name of a holiday, or else its lunar date. The
 * expected values are built by holiday() and lunar() and compared whole, so text, spoken text and
 * kind must all agree. The lookup is tried through both overloads: an Instant is first placed on
 * its Shanghai day, while a CivilDate is taken by its own numbers. The lookup remembers results
 * between calls, state that outlives a single test, so the tests about batching and threads call
 * discardRememberedAnnotations() wherever they need a cold start.
 */
#include "Core/ApplicationConfiguration.h"
#include "Core/CalendarAnnotationPresentation.h"
#include "Platform/Json.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

const Calendar shanghai = ApplicationConfiguration::mainlandChinaCalendar();

// Noon of a Shanghai day.
Instant shanghaiNoon(int year, int month, int day) {
    // date() gives the first instant of the day. Shanghai has had no clock changes in the years
    // used here, so twelve hours later is noon, well away from either day boundary.
    return shanghai.date({std::nullopt, year, month, day, std::nullopt})->addingSeconds(12 * 3600);
}

// The spoken text puts the word for holiday before the name, so holiday("春节") expects "节日，春节". The
// JSON test spells the same text out in full.
VisibleCalendarAnnotation holiday(const std::string& name) {
    return {name, "节日，" + name, CalendarAnnotationKind::namedHoliday};
}

// The spoken text marks the label as lunar: lunar("初八") expects "农历初八". Only the kind and this
// prefix tell it apart from a holiday.
VisibleCalendarAnnotation lunar(const std::string& label) {
    return {label, "农历" + label, CalendarAnnotationKind::lunarDate};
}

struct KnownDay {
    int year;
    int month;
    int day;
    VisibleCalendarAnnotation expected;
};

TEST(CalendarAnnotationPresentationTests, KnownDays) {
    // The rows cover the choices behind a label. A holiday wins over a lunar date on the same day.
    // Qingming moves between 4 and 5 April from year to year, so neither date can be fixed. The
    // first day of a lunar month shows the month's name, as on 28 February 2025, and other days
    // show the day number. A leap month adds 闰 to its name, and the fifth day of a leap fifth
    // month is an ordinary day.
    const std::vector<KnownDay> table = {
        {2025, 1, 1, holiday("元旦")},
        {2014, 1, 1, holiday("元旦")},    // also the first day of the twelfth lunar
                                          // month
        {2020, 10, 1, holiday("国庆节")}, // also the fifteenth of the eighth lunar month
        {2025, 5, 1, holiday("劳动节")},
        {2025, 4, 4, holiday("清明节")},
        {2025, 4, 5, lunar("初八")},
        {2026, 4, 4, lunar("十七")},
        {2026, 4, 5, holiday("清明节")},
        {2024, 4, 4, holiday("清明节")},
        {2023, 4, 5, holiday("清明节")},
        {2025, 1, 29, holiday("春节")},
        {2026, 2, 17, holiday("春节")},
        {2025, 5, 31, holiday("端午节")},
        {2020, 6, 25, holiday("端午节")}, // the ordinary fifth month after a leap
                                          // fourth
        {2025, 10, 6, holiday("中秋节")},
        {2025, 7, 25, lunar("闰六月")},
        {2020, 5, 23, lunar("闰四月")},
        {2009, 6, 27, lunar("初五")}, // day 5 of a leap fifth month is no Dragon Boat festival
        {2025, 2, 28, lunar("二月")},
        {2025, 9, 22, lunar("八月")},
        {2025, 12, 20, lunar("冬月")},
        {2026, 1, 19, lunar("腊月")},
        {2025, 12, 19, lunar("三十")},
        {2025, 10, 11, lunar("二十")},
        {2025, 10, 12, lunar("廿一")},
        {2025, 10, 2, lunar("十一")},
    };
    for (const auto& entry : table) {
        // The same two checks run for each row, so the date is attached to a failure to show which
        // row broke.
        SCOPED_TRACE(std::to_string(entry.year) + "-" + std::to_string(entry.month) + "-" + std::to_string(entry.day));
        EXPECT_EQ(CalendarAnnotationPresentation::annotation(shanghaiNoon(entry.year, entry.month, entry.day)),
                  entry.expected);
        // This overload involves no instant and no time zone, yet it must agree with the one
        // above.
        EXPECT_EQ(CalendarAnnotationPresentation::annotation(CivilDate{entry.year, entry.month, entry.day}),
                  entry.expected);
    }
    EXPECT_TRUE(holiday("元旦").usesSystemRed());
    EXPECT_FALSE(lunar("初八").usesSystemRed());
}

TEST(CalendarAnnotationPresentationTests, AnInstantIsAnnotatedWithItsShanghaiDay) {
    // 20:00 on 30 September in Los Angeles is already 1 October in Shanghai.
    const Calendar losAngeles = Calendar::gregorian("en_US", "America/Los_Angeles", 1);
    // Los Angeles is seven hours behind UTC on this date, so 20:00 is 03:00 UTC on 1 October,
    // which is 11:00 in Shanghai.
    const Instant evening = losAngeles.date({std::nullopt, 2025, 9, 30, std::nullopt})->addingSeconds(20 * 3600);
    EXPECT_EQ(CalendarAnnotationPresentation::annotation(evening), holiday("国庆节"));
    // The last second of a Shanghai day still belongs to it.
    EXPECT_EQ(CalendarAnnotationPresentation::annotation(shanghaiNoon(2025, 10, 1).addingSeconds(12 * 3600 - 1)),
              holiday("国庆节"));
}

// A grid in a zone far from Shanghai labels each of its days by the day's own numbers.
TEST(CalendarAnnotationPresentationTests, GridDaysInAnyZoneCarryTheirOwnDaysAnnotation) {
    for (const char* zone : {"Asia/Tokyo", "Pacific/Kiritimati", "America/Los_Angeles"}) {
        SCOPED_TRACE(zone);
        for (const char* system : {"gregorian", "chinese"}) {
            SCOPED_TRACE(system);
            // The configured calendar may be Chinese, but the grid is still numbered in Gregorian
            // days. CivilDate::of must therefore give the same numbers for it as for the Gregorian
            // calendar in the same zone.
            const Calendar configured(system, "en_US", zone, 1);
            const Calendar presentation = Calendar::gregorian("en_US", zone, 1);
            const Calendar local = Calendar::gregorian("en_US", zone, 1);
            Instant day = *local.date({std::nullopt, 2025, 9, 28, std::nullopt});
            // Six weeks of seven days, from 28 September to 8 November 2025. In Los Angeles the
            // range includes the end of daylight saving time on 2 November.
            for (int index = 0; index < 42; ++index) {
                const auto numbers = CivilDate::of(day, presentation);
                ASSERT_TRUE(numbers);
                EXPECT_EQ(CivilDate::of(day, configured), numbers);
                EXPECT_EQ(CalendarAnnotationPresentation::annotation(*numbers),
                          CalendarAnnotationPresentation::annotation(shanghaiNoon(static_cast<int>(numbers->year),
                                                                                  static_cast<int>(numbers->month),
                                                                                  static_cast<int>(numbers->day))));
                // Stepping by calendar day keeps each instant at the start of a local day. Adding
                // 86400 seconds would slip to 23:00 of the same day after the 25-hour day in Los
                // Angeles.
                day = *local.addingDays(1, day);
            }
            const Instant october1 = *local.date({std::nullopt, 2025, 10, 1, std::nullopt});
            EXPECT_EQ(CalendarAnnotationPresentation::annotation(*CivilDate::of(october1, configured)),
                      holiday("国庆节"));
        }
    }
    // The instant of local midnight east of Shanghai is still the previous Shanghai day.
    const Calendar tokyo = Calendar::gregorian("en_US", "Asia/Tokyo", 1);
    // Midnight in Tokyo is 23:00 on 30 September in Shanghai, so the Instant overload gives that
    // day's lunar label and not National Day. This is why a grid has to pass day numbers instead
    // of instants.
    EXPECT_EQ(CalendarAnnotationPresentation::annotation(*tokyo.date({std::nullopt, 2025, 10, 1, std::nullopt})),
              lunar("初九"));
}

// Days are worked out a lunar month at a time; each must match the day read on its own.
TEST(CalendarAnnotationPresentationTests, BatchedDaysMatchDaysReadOneByOne) {
    std::vector<CivilDate> days;
    Instant day = *shanghai.date({std::nullopt, 2025, 1, 1, std::nullopt});
    // 730 days are the whole of 2025 and 2026, which takes in the leap sixth month of 2025 and two
    // lunar new years.
    for (int index = 0; index < 730; ++index) {
        days.push_back(*CivilDate::of(day, shanghai));
        day = *shanghai.addingDays(1, day);
    }
    std::vector<VisibleCalendarAnnotation> alone;
    for (const auto& civil : days) {
        // Forgetting before each lookup means that no answer can come from a month worked out for
        // an earlier day. That makes this list the reference for the other two.
        CalendarAnnotationPresentation::discardRememberedAnnotations();
        alone.push_back(CalendarAnnotationPresentation::annotation(civil));
    }
    // Forget once more, so that the forward pass starts cold and then builds on its own remembered
    // results.
    CalendarAnnotationPresentation::discardRememberedAnnotations();
    std::vector<VisibleCalendarAnnotation> forwards;
    for (const auto& civil : days) {
        forwards.push_back(CalendarAnnotationPresentation::annotation(civil));
    }
    CalendarAnnotationPresentation::discardRememberedAnnotations();
    std::vector<VisibleCalendarAnnotation> backwards(days.size());
    // The backward pass enters each lunar month from its last day. The index is unsigned, so it is
    // tested before it is decremented; a loop condition of index >= 0 would never end.
    for (std::size_t index = days.size(); index-- > 0;) {
        backwards[index] = CalendarAnnotationPresentation::annotation(days[index]);
    }
    EXPECT_EQ(forwards, alone);
    EXPECT_EQ(backwards, alone);

    // A day that rolls over is the day it rolls over to.
    EXPECT_EQ(CalendarAnnotationPresentation::annotation(CivilDate{2025, 2, 30}),
              CalendarAnnotationPresentation::annotation(CivilDate{2025, 3, 2}));
}

TEST(CalendarAnnotationPresentationTests, ResultsAreTheSameOnAnyThreadAndAfterForgetting) {
    std::vector<CivilDate> days;
    for (int day = 1; day <= 31; ++day) {
        days.push_back({2025, 7, day});
    }
    std::vector<VisibleCalendarAnnotation> first;
    for (const auto& day : days) {
        first.push_back(CalendarAnnotationPresentation::annotation(day));
    }
    // Without this, both loops below could be answered from what the loop above left behind, and
    // nothing would be worked out while two threads are running.
    CalendarAnnotationPresentation::discardRememberedAnnotations();
    // Each thread writes to its own vector, sized beforehand, so the lookup itself is the only
    // thing the two threads have in common.
    std::vector<VisibleCalendarAnnotation> fromWorker(days.size());
    std::vector<VisibleCalendarAnnotation> fromMain(days.size());
    std::thread worker([&] {
        for (std::size_t index = 0; index < days.size(); ++index) {
            fromWorker[index] = CalendarAnnotationPresentation::annotation(days[index]);
        }
    });
    for (std::size_t index = 0; index < days.size(); ++index) {
        fromMain[index] = CalendarAnnotationPresentation::annotation(days[index]);
    }
    // The join must come before fromWorker is read, since until then the worker may still be
    // writing to it.
    worker.join();
    EXPECT_EQ(fromWorker, first);
    EXPECT_EQ(fromMain, first);
    // Index 24 is 25 July, the first day of the leap sixth month.
    EXPECT_EQ(first[24], lunar("闰六月"));
}

TEST(CalendarAnnotationPresentationTests, JsonHasTheThreeKeys) {
    const nlohmann::json json = holiday("春节");
    EXPECT_EQ(json, nlohmann::json::parse(
                        R"({"label": "春节", "accessibilityLabel": "节日，春节", "kind": "namedHoliday"})"));
    EXPECT_EQ(Json::read<VisibleCalendarAnnotation>(json), holiday("春节"));
    EXPECT_EQ(nlohmann::json(lunar("初一"))["kind"], "lunarDate");
    // An unknown kind is a decoding error and does not fall back to one of the known kinds. The
    // text must be "namedHoliday", not "holiday".
    EXPECT_THROW(Json::read<VisibleCalendarAnnotation>(
                     nlohmann::json::parse(R"({"label": "x", "accessibilityLabel": "y", "kind": "holiday"})")),
                 JsonDecodingError);
}

} // namespace
