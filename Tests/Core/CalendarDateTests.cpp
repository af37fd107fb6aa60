/*
 * Checks that calendar dates made of plain numbers turn into instants and back only when the
 * calendar really has that day. representedDate() and representedInterval() give an empty result
 * for numbers that do not exist, and comparison() does the same when a date has no instant. The
 * Chinese and Japanese calendars supply the hard cases: months that differ only by a leap flag,
 * and a month divided between two eras. The last tests cover the stored text and the JSON form,
 * where malformed input is refused.
 */
#include "Core/CalendarDate.h"
#include "Platform/Json.h"

#include <gtest/gtest.h>

namespace {

const Calendar gregorian = Calendar::gregorian("en_US", "America/New_York", 1);

TEST(CalendarDateTests, FromAnInstantKeepsTheEraOnlyWhenAsked) {
    // The calendar's components put the era first, as YearMonth does, but CalendarDate::make takes
    // year, month and day first, then the optional era and leap flag.
    const auto instant = gregorian.date({std::nullopt, 2025, 3, 9, false});
    ASSERT_TRUE(instant);
    EXPECT_EQ(CalendarDate::from(*instant, gregorian, false), CalendarDate::make(2025, 3, 9));
    EXPECT_EQ(CalendarDate::from(*instant, gregorian, true), CalendarDate::make(2025, 3, 9, 1));
}

TEST(CalendarDateTests, DaysThatRollOverHaveNoInstant) {
    const auto february30 = CalendarDate::make(2025, 2, 30);
    // The day is refused instead of becoming 2 March. The same goes for a leap month in the
    // Gregorian calendar, which has none.
    EXPECT_FALSE(february30.representedDate(gregorian));
    // This expects an empty optional, meaning that no order can be given; it does not mean "not
    // less".
    EXPECT_FALSE(february30.comparison(CalendarDate::make(2025, 3, 1), gregorian));
    EXPECT_FALSE(CalendarDate::make(2025, 3, 9, std::nullopt, true).representedDate(gregorian));

    const auto earlier = CalendarDate::make(2025, 2, 28);
    const auto later = CalendarDate::make(2025, 3, 1);
    EXPECT_EQ(earlier.comparison(later, gregorian), std::weak_ordering::less);
    EXPECT_EQ(later.comparison(earlier, gregorian), std::weak_ordering::greater);
    EXPECT_EQ(later.comparison(later, gregorian), std::weak_ordering::equivalent);

    const YearMonth february{std::nullopt, 2025, 2, false};
    const auto interval = february.representedInterval(gregorian);
    ASSERT_TRUE(interval);
    EXPECT_EQ(interval->start, CalendarDate::make(2025, 2, 1).representedDate(gregorian));
    // The end is the first instant after the month, so February runs up to the start of 1 March
    // and that instant is not part of it.
    EXPECT_EQ(interval->end, CalendarDate::make(2025, 3, 1).representedDate(gregorian));
    // Month 13 does not roll into the next January. The extra parentheses keep the macro from
    // splitting the braced list at its commas.
    EXPECT_FALSE((YearMonth{std::nullopt, 2025, 13, false}.representedInterval(gregorian)));
}

TEST(CalendarDateTests, ChineseLeapMonthsSurviveTheRoundTrip) {
    const Calendar chinese("chinese", "zh_CN", "Asia/Shanghai", 2);
    const auto leap = CalendarDate::make(42, 6, 1, 78, true);
    const auto instant = leap.representedDate(chinese);
    ASSERT_TRUE(instant);
    EXPECT_EQ(CalendarDate::from(*instant, chinese, true), leap);
    const auto ordinary = CalendarDate::make(42, 6, 1, 78, false);
    // Both dates have the same era, year, month and day. Only the leap flag differs, and the leap
    // month comes after the ordinary one.
    EXPECT_EQ(ordinary.comparison(leap, chinese), std::weak_ordering::less);

    // The leap sixth month of 2025 runs from 25 July to 22 August.
    const auto leapMonth = leap.yearMonth().representedInterval(chinese);
    ASSERT_TRUE(leapMonth);
    EXPECT_EQ(leapMonth->start, instant);
    EXPECT_EQ(leapMonth->end, CalendarDate::make(42, 7, 1, 78).representedDate(chinese));
    // Year 43 of the cycle has no leap sixth month.
    EXPECT_FALSE(CalendarDate::make(43, 6, 1, 78, true).representedDate(chinese));
}

TEST(CalendarDateTests, JapaneseMonthSplitByAnEraChange) {
    const Calendar japanese("japanese", "ja_JP", "Asia/Tokyo", 1);
    // Era 235 begins on 8 January 1989, so its year 1 has no earlier days. The same January is
    // year 64 of era 234 up to the 7th.
    const auto heiseiFirst = CalendarDate::make(1, 1, 8, 235).representedDate(japanese);
    ASSERT_TRUE(heiseiFirst);

    const auto showaJanuary = YearMonth{234, 64, 1, false}.representedInterval(japanese);
    ASSERT_TRUE(showaJanuary);
    EXPECT_EQ(showaJanuary->start, CalendarDate::make(64, 1, 1, 234).representedDate(japanese));
    // The interval stops where the era changes and not at the end of January, so the two halves
    // meet without a gap or an overlap.
    EXPECT_EQ(showaJanuary->end, heiseiFirst);

    const auto heiseiJanuary = YearMonth{235, 1, 1, false}.representedInterval(japanese);
    ASSERT_TRUE(heiseiJanuary);
    // This half starts on the 8th, since the 1st to the 7th belong to the era before.
    EXPECT_EQ(heiseiJanuary->start, heiseiFirst);
    EXPECT_EQ(heiseiJanuary->end, CalendarDate::make(1, 2, 1, 235).representedDate(japanese));
    EXPECT_FALSE(CalendarDate::make(1, 1, 1, 235).representedDate(japanese));
}

TEST(CalendarDateTests, DateTextParses) {
    struct Case {
        const char* text;
        std::optional<CalendarDate> expected;
    };
    // The form is era, year, month, day and then ordinary or leap, split by colons. Signs and
    // leading zeros are accepted, but words must match in case, and spaces, missing or extra parts
    // and a trailing newline are refused. Numbers must fit in 64 bits: the smallest value parses,
    // while 9223372036854775808 is one above the largest and does not.
    const Case cases[] = {
        {"none:2025:3:9:ordinary", CalendarDate::make(2025, 3, 9)},
        {"none:2025:03:09:ordinary", CalendarDate::make(2025, 3, 9)},
        {"+5:2025:3:9:leap", CalendarDate::make(2025, 3, 9, 5, true)},
        {"-7:1:1:1:ordinary", CalendarDate::make(1, 1, 1, -7)},
        {"none:-9223372036854775808:1:1:ordinary", CalendarDate::make(INT64_MIN, 1, 1)},
        {"none:2025:3:9", std::nullopt},
        {"none:2025:3:9:ordinary:", std::nullopt},
        {":2025:3:9:ordinary", std::nullopt},
        {"None:2025:3:9:ordinary", std::nullopt},
        {"none:2025:3:9:Leap", std::nullopt},
        {"none:2025: 3:9:ordinary", std::nullopt},
        {"none:+:3:9:ordinary", std::nullopt},
        {"none:9223372036854775808:3:9:ordinary", std::nullopt},
        {"none:2025:3:9:ordinary\n", std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(CalendarDate::fromPersistenceValue(testCase.text), testCase.expected) << testCase.text;
    }
    // Writing normalizes what was read, so "03" and "09" come back as "3" and "9" and a date has
    // one stored form.
    EXPECT_EQ(CalendarDate::fromPersistenceValue("none:2025:03:09:ordinary")->persistenceValue(),
              "none:2025:3:9:ordinary");
    EXPECT_EQ(CalendarDate::make(42, 6, 1, 78, true).persistenceValue(), "78:42:6:1:leap");
}

TEST(CalendarDateTests, JsonLeavesAnAbsentEraOut) {
    EXPECT_EQ(nlohmann::json(CalendarDate::make(2025, 3, 9)),
              Json::parse(R"({"year":2025,"month":3,"day":9,"isLeapMonth":false})"));
    const auto withoutEra = Json::parse(R"({"year":2025,"month":3,"day":9,"isLeapMonth":false})");
    // A null era reads the same as a missing one, and the unknown key "x" is ignored.
    const auto nullEra = Json::parse(R"({"era":null,"year":2025,"month":3,"day":9,"isLeapMonth":false,"x":1})");
    EXPECT_EQ(withoutEra.get<CalendarDate>(), nullEra.get<CalendarDate>());
    // Unlike the era, the leap flag is required: leaving it out is an error and does not default
    // to false.
    EXPECT_THROW(Json::parse(R"({"year":2025,"month":3,"day":9})").get<CalendarDate>(), JsonDecodingError);
    EXPECT_EQ(Json::parse(R"({"era":236,"year":7,"month":3,"isLeapMonth":false})").get<YearMonth>(),
              (YearMonth{236, 7, 3, false}));
}

} // namespace
