/*
 * Builds share months in memory from fixed values, so that sizes and positions in the tests can be
 * worked out by hand. emptySeptember() fills the 42 grid cells through makeDay(), and addLines()
 * then appends lines to one day while updating the month's legend and maximum. busySeptember()
 * combines both with activities() and the icon. Lines should be added through addLines(), because
 * the legend and the maximum are not computed anywhere else here.
 */
#include "Presentation/Sharing/ShareMonthSamples.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>

namespace ShareMonthSamples {

namespace {

const char* const weekdayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Filler that starts again every ten cells; it does not follow the real lunar calendar.
const char* const lunarDays[] = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十"};

// The weekday is taken from the grid index and not from the date. This is right as long as cells
// are made one after another from a Sunday: index 2 gives "Tuesday, September 1, 2026".
VisibleShareDay makeDay(int year, int month, int day, bool inMonth, std::size_t index) {
    // The empty first entry lets months count from 1.
    static const char* const monthNames[] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                                             "July", "August",  "September", "October", "November", "December"};
    VisibleShareDay result;
    result.date = CalendarDate::make(year, month, day);
    result.dayLabel = std::to_string(day);
    result.annotation = {lunarDays[index % 10], std::string("农历") + lunarDays[index % 10],
                         CalendarAnnotationKind::lunarDate};
    result.accessibilityLabel = std::string(weekdayNames[index % 7]) + ", " + monthNames[month] + " " +
                                std::to_string(day) + ", " + std::to_string(year);
    result.isInSelectedMonth = inMonth;
    return result;
}

} // namespace

std::vector<Activity> activities() {
    // The identifiers are fixed, so separate calls return activities that compare as the same ones
    // in a legend.
    return {
        {*Uuid::fromString("11111111-1111-4111-8111-111111111111"), "Reading", "#6C5CE7", false},
        {*Uuid::fromString("22222222-2222-4222-8222-222222222222"), "晨跑 Morning run", "#00B894", false},
        {*Uuid::fromString("33333333-3333-4333-8333-333333333333"), "Piano", "#E17055", true},
    };
}

VisibleShareMonth emptySeptember() {
    VisibleShareMonth month;
    month.yearMonth = YearMonth{std::nullopt, 2026, 9, false};
    month.monthTitle = "Sep 2026";
    month.weekdayLabels = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    month.weekdayAccessibilityLabels.assign(std::begin(weekdayNames), std::end(weekdayNames));
    // Runs on through all three loops: August takes 0 and 1, September 2 to 31, and October fills
    // up to 41.
    std::size_t index = 0;
    for (int day = 30; day <= 31; ++day) {
        month.days.push_back(makeDay(2026, 8, day, false, index++));
    }
    for (int day = 1; day <= 30; ++day) {
        month.days.push_back(makeDay(2026, 9, day, true, index++));
    }
    for (int day = 1; month.days.size() < 42; ++day) {
        month.days.push_back(makeDay(2026, 10, day, false, index++));
    }
    month.activityLineLayout = ShareActivityLineLayout::twoColumn;
    month.watermark = {"Quillory", std::nullopt};
    return month;
}

std::size_t indexOfSeptember(int day) {
    // Two August days come first, so day 1 is at 2 and day 30 at 31.
    return static_cast<std::size_t>(day) + 1;
}

// Lines are appended, so a second call for the same day continues its numbering. With two columns
// the seventh line has index 6 and lands in row 3, column 0. The activity list must not be empty
// when count is above zero, since its size is a divisor.
void addLines(VisibleShareMonth& month, std::size_t dayIndex, int count, const std::vector<Activity>& activities,
              double lengthFraction) {
    auto& day = month.days.at(dayIndex);
    const int columns = linesPerRow(month.activityLineLayout);
    for (int i = 0; i < count; ++i) {
        const auto& activity = activities[static_cast<std::size_t>(i) % activities.size()];
        const auto index = static_cast<std::int64_t>(day.activityLines.size());
        VisibleShareActivityLine line;
        line.activitySeriesID = activity.id;
        line.activityName = activity.name;
        line.colorHex = activity.colorHex;
        // Everything below 1 counts as partial, including a length of 0.
        line.completionLevel = lengthFraction < 1 ? CompletionLevel::partial : CompletionLevel::complete;
        line.lengthFraction = lengthFraction;
        line.row = index / columns;
        line.column = index % columns;
        line.accessibilityLabel = activity.name + ", " + (lengthFraction < 1 ? "Partially complete" : "Complete");
        day.activityLines.push_back(line);
        // An activity is listed once, at its first line, so the legend follows the order of first
        // appearance.
        const bool listed = std::any_of(month.legend.begin(), month.legend.end(),
                                        [&](const auto& entry) { return entry.activitySeriesID == activity.id; });
        if (!listed) {
            month.legend.push_back({activity.id, activity.name, activity.colorHex, activity.isEnded});
        }
    }
    month.maximumActivityLineCount =
        std::max<std::int64_t>(month.maximumActivityLineCount, static_cast<std::int64_t>(day.activityLines.size()));
}

VisibleShareMonth busySeptember() {
    auto month = emptySeptember();
    const auto all = activities();
    for (int day = 1; day <= 24; ++day) {
        // One to four lines a day: day 3 gets four and day 4 gets one. Every third day has
        // half-length lines. Day 2 is the first with three lines, which completes the legend.
        addLines(month, indexOfSeptember(day), 1 + day % 4, all, day % 3 == 0 ? 0.5 : 1.0);
    }
    // Eight lines exceed the six places of a day, so this month also exercises the overflow label
    // and the taller rows.
    addLines(month, indexOfSeptember(25), 8, all);
    month.watermark.iconPNGData = iconPNG();
    return month;
}

QByteArray iconPNG() {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#71689D"));
        painter.drawRoundedRect(QRectF(0, 0, 64, 64), 14, 14);
        painter.setBrush(QColor("#F7F6F3"));
        painter.drawEllipse(QRectF(18, 18, 28, 28));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A buffer has no file name to tell the format, so it is named here.
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace ShareMonthSamples
