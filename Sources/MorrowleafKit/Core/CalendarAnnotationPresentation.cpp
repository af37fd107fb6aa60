/*
 * Turns a day into the short Chinese text shown with it: a holiday name or, on other days, the
 * lunar day or month name. A request is reduced to Gregorian day numbers and looked up in a shared
 * memo; on a miss the whole lunar month around the day is worked out and stored, so neighbouring
 * days are then found at once. The calendars are kept per thread, and the memo's mutex is not held
 * during the computation. A day the calendars cannot read gets an empty label.
 */
#include "Core/CalendarAnnotationPresentation.h"

#include "Core/ApplicationConfiguration.h"
#include "Platform/Json.h"

#include <array>
#include <cmath>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Used for reading JSON only; to_json spells the same two names itself, so both places must change
// together.
constexpr std::array<std::pair<CalendarAnnotationKind, std::string_view>, 2> kindNames = {{
    {CalendarAnnotationKind::lunarDate, "lunarDate"},
    {CalendarAnnotationKind::namedHoliday, "namedHoliday"},
}};

constexpr std::array<std::string_view, 12> lunarMonthNames = {"正月", "二月", "三月", "四月", "五月", "六月",
                                                              "七月", "八月", "九月", "十月", "冬月", "腊月"};

constexpr std::array<std::string_view, 30> lunarDayNames = {
    "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十",
    "廿一", "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

constexpr std::string_view leapMonthPrefix = "闰";
constexpr std::string_view holidayPrefix = "节日，";
constexpr std::string_view lunarPrefix = "农历";

// Enough for a century of days shown; beyond it the memo starts afresh.
constexpr std::size_t memoCapacity = 16384;

VisibleCalendarAnnotation holiday(std::string_view name) {
    return {std::string(name), std::string(holidayPrefix) + std::string(name), CalendarAnnotationKind::namedHoliday};
}

VisibleCalendarAnnotation lunarDate(std::string label) {
    std::string spoken = std::string(lunarPrefix) + label;
    return {std::move(label), std::move(spoken), CalendarAnnotationKind::lunarDate};
}

// What a day gets when the calendar service breaks its own bounds: nothing to show.
VisibleCalendarAnnotation noAnnotation() {
    return {{}, {}, CalendarAnnotationKind::lunarDate};
}

// ICU calendars are not shareable between threads; each thread keeps its own pair.
struct MainlandChinaCalendars {
    // Both calendars must agree on the time zone: the start of a day found with `solar` is handed
    // to `lunar` to read the lunar day.
    Calendar solar = ApplicationConfiguration::mainlandChinaCalendar();
    Calendar lunar = Calendar("chinese", "zh_CN", "Asia/Shanghai", 2);
};

MainlandChinaCalendars& calendars() {
    thread_local MainlandChinaCalendars instance;
    return instance;
}

// Brings an angle into 0 to 360 degrees. fmod keeps the sign of its argument, so -30 stays -30 and
// needs the added turn to become 330.
double norm(double degrees) {
    const double remainder = std::fmod(degrees, 360.0);
    return remainder < 0 ? remainder + 360.0 : remainder;
}

// Signed distance in degrees of the sun's apparent longitude from 15 degrees, in [-180, 180): negative before
// the crossing. Low-precision solar coordinates (Meeus).
double solarLongitudeDifference(Instant instant) {
    constexpr double radiansPerDegree = 3.141592653589793 / 180.0;
    // Centuries of 36525 days counted from Julian day 2451545.0; Unix second 946728000 is day
    // 10957.5 and gives exactly 0.
    const double t = (instant.unixSeconds() / 86400.0 + 2440587.5 - 2451545.0) / 36525.0;
    const double meanLongitude = norm(280.46646 + t * (36000.76983 + 0.0003032 * t));
    const double meanAnomaly = norm(357.52911 + t * (35999.05029 - 0.0001537 * t)) * radiansPerDegree;
    const double centre = (1.914602 - t * (0.004817 + 0.000014 * t)) * std::sin(meanAnomaly) +
                          (0.019993 - 0.000101 * t) * std::sin(2 * meanAnomaly) + 0.000289 * std::sin(3 * meanAnomaly);
    const double node = 125.04 - 1934.136 * t;
    const double apparent = norm(meanLongitude + centre - 0.00569 - 0.00478 * std::sin(node * radiansPerDegree));
    // The half turn added before wrapping and taken off after it puts the jump opposite the
    // crossing: 14 degrees gives -1, and 350 gives -25 rather than 335.
    return norm(apparent - 15.0 + 180.0) - 180.0;
}

// The April day of the Qingming festival in a Gregorian year; absent when 2 to 7 April does not hold it.
std::optional<std::int64_t> qingmingDay(std::int64_t year, const Calendar& solar) {
    const auto low = solar.date({std::nullopt, year, 4, 2, std::nullopt});
    const auto high = solar.date({std::nullopt, year, 4, 7, std::nullopt});
    // The bisection needs a bracket: not past the crossing at the low end and not before it at the
    // high end. Without one it would close in on a meaningless day.
    if (!low || !high || solarLongitudeDifference(*low) > 0 || solarLongitudeDifference(*high) < 0) {
        return std::nullopt;
    }
    double lowSeconds = low->secondsSinceReferenceDate;
    double highSeconds = high->secondsSinceReferenceDate;
    // Each step halves the bracket and keeps the crossing inside it; 48 halvings take five days,
    // 432,000 seconds, far below a millisecond.
    for (int step = 0; step < 48; ++step) {
        const double middle = (lowSeconds + highSeconds) * 0.5;
        if (solarLongitudeDifference(Instant{middle}) < 0) {
            lowSeconds = middle;
        } else {
            highSeconds = middle;
        }
    }
    // The high end is at or just past the crossing, so its day in `solar` is the festival's day.
    return solar.components(Instant{highSeconds}).day;
}

struct LunarDay {
    std::int64_t month = 0;
    std::int64_t day = 0;
    bool isLeapMonth = false;
};

bool isWithinBounds(const LunarDay& lunar) {
    return lunar.month >= 1 && lunar.month <= 12 && lunar.day >= 1 && lunar.day <= 30;
}

std::optional<LunarDay> lunarDayOf(const DateComponents& components) {
    if (!components.month || !components.day) {
        return std::nullopt;
    }
    return LunarDay{*components.month, *components.day, components.isLeapMonth.value_or(false)};
}

// Absent when a number is missing. In era 0 the year 1 becomes 0 and the year 44 becomes -43, so
// years run on without a gap.
std::optional<CivilDate> civilDateOf(const DateComponents& components) {
    if (!components.year || !components.month || !components.day) {
        return std::nullopt;
    }
    // Years before the common era count back from 1 in ICU; a civil date numbers them astronomically.
    const std::int64_t year = components.era == 0 ? 1 - *components.year : *components.year;
    return CivilDate{year, *components.month, *components.day};
}

// The Qingming day of each year asked for, worked out once per batch of days.
class QingmingDays {
public:
    explicit QingmingDays(const Calendar& solar) : m_solar(solar) {}

    bool isQingming(const CivilDate& date) {
        if (date.month != 4) {
            return false;
        }
        // The year is remembered even when no day was found, so a failed search is not repeated
        // for the rest of April.
        if (!m_year || *m_year != date.year) {
            m_year = date.year;
            m_day = qingmingDay(date.year, m_solar);
        }
        return m_day == date.day;
    }

private:
    const Calendar& m_solar;
    std::optional<std::int64_t> m_year;
    std::optional<std::int64_t> m_day;
};

// The first match wins, so a Gregorian holiday hides a lunar one on the same day: 1 October 2020
// was also the 15th of the eighth lunar month and gets 国庆节, not 中秋节.
VisibleCalendarAnnotation annotate(const CivilDate& solar, const LunarDay& lunar, QingmingDays& qingming) {
    if (solar.month == 1 && solar.day == 1) {
        return holiday("元旦");
    }
    if (qingming.isQingming(solar)) {
        return holiday("清明节");
    }
    if (solar.month == 5 && solar.day == 1) {
        return holiday("劳动节");
    }
    if (solar.month == 10 && solar.day == 1) {
        return holiday("国庆节");
    }

    if (!isWithinBounds(lunar)) {
        return noAnnotation();
    }
    const std::string monthName(lunarMonthNames[static_cast<std::size_t>(lunar.month - 1)]);
    const std::string dayName(lunarDayNames[static_cast<std::size_t>(lunar.day - 1)]);
    // Festivals belong to the ordinary month only. In a leap fifth month day 1 reads 闰五月 and day 5
    // reads 初五, not 端午节.
    if (lunar.isLeapMonth) {
        return lunarDate(lunar.day == 1 ? std::string(leapMonthPrefix) + monthName : dayName);
    }
    if (lunar.month == 1 && lunar.day == 1) {
        return holiday("春节");
    }
    if (lunar.month == 5 && lunar.day == 5) {
        return holiday("端午节");
    }
    if (lunar.month == 8 && lunar.day == 15) {
        return holiday("中秋节");
    }
    return lunarDate(lunar.day == 1 ? monthName : dayName);
}

using AnnotatedDays = std::vector<std::pair<CivilDate, VisibleCalendarAnnotation>>;

// The annotation of the Shanghai day that begins at `start`, read on its own.
VisibleCalendarAnnotation annotateDay(Instant start) {
    auto& [solar, lunar] = calendars();
    const auto solarDay = civilDateOf(solar.components(start));
    const auto lunarDay = lunarDayOf(lunar.components(start));
    if (!solarDay || !lunarDay) {
        return noAnnotation();
    }
    QingmingDays qingming(solar);
    return annotate(*solarDay, *lunarDay, qingming);
}

// Annotates every day of the lunar month that holds `date` with two lunar conversions: the days of a lunar
// month are consecutive, so only its position and its length (29 or 30 days) need the calendar.
AnnotatedDays annotateLunarMonth(const CivilDate& date) {
    auto& [solar, lunar] = calendars();
    const auto start = solar.date({std::nullopt, date.year, date.month, date.day, std::nullopt});
    if (!start) {
        return {{date, noAnnotation()}};
    }
    const auto lunarDay = lunarDayOf(lunar.components(*start));
    const auto solarDay = civilDateOf(solar.components(*start));
    if (!lunarDay || !solarDay || !isWithinBounds(*lunarDay)) {
        return {{date, annotateDay(*start)}};
    }

    std::int64_t length = 0;
    // Probes where day 30 of this month would fall. From lunar day 12 that is 18 days on: reading
    // 30 in the same month means 30 days, reading 1 means the month had 29. Any other answer
    // leaves the length 0.
    if (const auto probe = solar.addingDays(30 - lunarDay->day, *start)) {
        const auto probeDay = lunarDayOf(lunar.components(*probe));
        if (probeDay && probeDay->day == 30 && probeDay->month == lunarDay->month &&
            probeDay->isLeapMonth == lunarDay->isLeapMonth) {
            length = 30;
        } else if (probeDay && probeDay->day == 1) {
            length = 29;
        }
    }
    // A length of 0 is below any valid day, so an unclear month falls back to this one day rather
    // than labelling its neighbours by guesswork.
    if (length < lunarDay->day) {
        return {{date, annotateDay(*start)}};
    }

    AnnotatedDays days;
    days.reserve(static_cast<std::size_t>(length) + 1);
    QingmingDays qingming(solar);
    // Offsets run from lunar day 1 to the last one: for day 12 of 29 they go from -11 to 17.
    for (std::int64_t offset = 1 - lunarDay->day; offset <= length - lunarDay->day; ++offset) {
        const auto instant = offset == 0 ? start : solar.addingDays(offset, *start);
        const auto civil = instant ? civilDateOf(solar.components(*instant)) : std::nullopt;
        if (!civil) {
            continue;
        }
        const LunarDay day{lunarDay->month, lunarDay->day + offset, lunarDay->isLeapMonth};
        days.emplace_back(*civil, annotate(*civil, day, qingming));
        // Without a second entry the caller, who looks for the numbers it asked for, would not
        // find them: 30 February 2025 is computed as 2 March.
        if (offset == 0 && *civil != date) {
            // A date that rolled over (30 February) is the day it rolled over to.
            days.emplace_back(date, days.back().second);
        }
    }
    return days;
}

// Results by day: a lunar conversion costs ICU a hundred times a Gregorian one, and a result never changes.
struct Memo {
    std::mutex mutex;
    std::unordered_map<CivilDate, VisibleCalendarAnnotation> annotations;
};

Memo& memo() {
    static Memo instance;
    return instance;
}

} // namespace

// Other calendar systems number days differently, so a Gregorian one is built in the same time
// zone just to read the numbers.
std::optional<CivilDate> CivilDate::of(Instant instant, const Calendar& calendar) {
    const bool gregorian = calendar.identifier() == "gregorian" || calendar.identifier() == "iso8601";
    return civilDateOf(gregorian ? calendar.components(instant)
                                 : Calendar::gregorian("en_US", calendar.timeZoneIdentifier(), 1).components(instant));
}

// A day below 32 and a month below 16 fill separate bits under the year, so real dates do not
// collide in the packed value: 2025-03-09 packs to 1036905.
std::size_t std::hash<CivilDate>::operator()(const CivilDate& date) const noexcept {
    const auto packed = (static_cast<std::uint64_t>(date.year) << 9) ^ (static_cast<std::uint64_t>(date.month) << 5) ^
                        static_cast<std::uint64_t>(date.day);
    return std::hash<std::uint64_t>()(packed);
}

VisibleCalendarAnnotation CalendarAnnotationPresentation::annotation(Instant instant) {
    const auto day = CivilDate::of(instant, calendars().solar);
    if (!day) {
        return annotateDay(instant);
    }
    // Every instant of a Shanghai day has that day's annotation.
    return annotation(*day);
}

VisibleCalendarAnnotation CalendarAnnotationPresentation::annotation(const CivilDate& date) {
    auto& remembered = memo();
    {
        std::lock_guard lock(remembered.mutex);
        const auto found = remembered.annotations.find(date);
        if (found != remembered.annotations.end()) {
            // The copy is made while the lock is held, since another thread may clear the map once
            // it is free.
            return found->second;
        }
    }
    // Runs unlocked, so two threads may work out the same month; both get equal results and
    // emplace keeps the entry stored first.
    AnnotatedDays days = annotateLunarMonth(date);
    VisibleCalendarAnnotation result = noAnnotation();
    for (const auto& [day, annotation] : days) {
        if (day == date) {
            result = annotation;
        }
    }
    std::lock_guard lock(remembered.mutex);
    // The whole memo is dropped rather than trimmed: with 16,370 entries a month of 29 makes
    // 16,399, over the limit, and only the new month is left.
    if (remembered.annotations.size() + days.size() > memoCapacity) {
        remembered.annotations.clear();
    }
    for (auto& [day, annotation] : days) {
        remembered.annotations.emplace(day, std::move(annotation));
    }
    return result;
}

void CalendarAnnotationPresentation::discardRememberedAnnotations() {
    auto& remembered = memo();
    std::lock_guard lock(remembered.mutex);
    remembered.annotations.clear();
}

void to_json(nlohmann::json& json, CalendarAnnotationKind kind) {
    json = kind == CalendarAnnotationKind::lunarDate ? "lunarDate" : "namedHoliday";
}

void from_json(const nlohmann::json& json, CalendarAnnotationKind& kind) {
    kind = Json::enumeration(json, kindNames);
}

void to_json(nlohmann::json& json, const VisibleCalendarAnnotation& annotation) {
    json = {
        {"label", annotation.label}, {"accessibilityLabel", annotation.accessibilityLabel}, {"kind", annotation.kind}};
}

void from_json(const nlohmann::json& json, VisibleCalendarAnnotation& annotation) {
    annotation.label = Json::required<std::string>(json, "label");
    annotation.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
    annotation.kind = Json::required<CalendarAnnotationKind>(json, "kind");
}
