#include "Presentation/Sharing/ShareMonthImage.h"

#include "Core/ActivitySeriesKey.h"
#include "Platform/Json.h"
#include "Presentation/Records/ApplicationText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_set>

namespace {

constexpr std::array<std::pair<ShareActivityLineLayout, std::string_view>, 2> layoutNames = {{
    {ShareActivityLineLayout::oneColumn, "oneColumn"},
    {ShareActivityLineLayout::twoColumn, "twoColumn"},
}};

// From 7 lines on, the sixth slot holds the overflow label.
constexpr std::size_t maximumPresentedWithoutOverflow = 6;
constexpr std::size_t presentedWithOverflow = 5;

std::size_t presentedLineCount(std::size_t lineCount) {
    return lineCount <= maximumPresentedWithoutOverflow ? lineCount : presentedWithOverflow;
}

} // namespace

int linesPerRow(ShareActivityLineLayout layout) {
    return layout == ShareActivityLineLayout::oneColumn ? 1 : 2;
}

void to_json(nlohmann::json& json, ShareActivityLineLayout layout) {
    json = layout == ShareActivityLineLayout::oneColumn ? "oneColumn" : "twoColumn";
}

void from_json(const nlohmann::json& json, ShareActivityLineLayout& layout) {
    layout = Json::enumeration(json, layoutNames);
}

std::string VisibleShareActivityLine::id() const {
    return activitySeriesID.uuidString() + ":" + std::to_string(row) + ":" + std::to_string(column);
}

void to_json(nlohmann::json& json, const VisibleShareActivityLine& line) {
    json = {{"activitySeriesID", line.activitySeriesID},
            {"activityName", line.activityName},
            {"colorHex", line.colorHex},
            {"completionLevel", line.completionLevel},
            {"lengthFraction", line.lengthFraction},
            {"row", line.row},
            {"column", line.column},
            {"accessibilityLabel", line.accessibilityLabel}};
}

void from_json(const nlohmann::json& json, VisibleShareActivityLine& line) {
    line.activitySeriesID = Json::required<Uuid>(json, "activitySeriesID");
    line.activityName = Json::required<std::string>(json, "activityName");
    line.colorHex = Json::required<std::string>(json, "colorHex");
    line.completionLevel = Json::required<CompletionLevel>(json, "completionLevel");
    line.lengthFraction = Json::required<double>(json, "lengthFraction");
    line.row = Json::required<std::int64_t>(json, "row");
    line.column = Json::required<std::int64_t>(json, "column");
    line.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
}

std::vector<VisibleShareActivityLine> VisibleShareDay::presentedActivityLines() const {
    const auto count = static_cast<std::ptrdiff_t>(presentedLineCount(activityLines.size()));
    return {activityLines.begin(), activityLines.begin() + count};
}

std::size_t VisibleShareDay::hiddenActivityLineCount() const {
    return activityLines.size() - presentedLineCount(activityLines.size());
}

std::optional<std::string> VisibleShareDay::overflowLabel() const {
    const std::size_t hidden = hiddenActivityLineCount();
    if (hidden == 0) {
        return std::nullopt;
    }
    return "+" + std::to_string(hidden);
}

void to_json(nlohmann::json& json, const VisibleShareDay& day) {
    json = {{"date", day.date},
            {"dayLabel", day.dayLabel},
            {"annotation", day.annotation},
            {"accessibilityLabel", day.accessibilityLabel},
            {"isInSelectedMonth", day.isInSelectedMonth},
            {"activityLines", day.activityLines}};
}

void from_json(const nlohmann::json& json, VisibleShareDay& day) {
    day.date = Json::required<CalendarDate>(json, "date");
    day.dayLabel = Json::required<std::string>(json, "dayLabel");
    day.annotation = Json::required<VisibleCalendarAnnotation>(json, "annotation");
    day.accessibilityLabel = Json::required<std::string>(json, "accessibilityLabel");
    day.isInSelectedMonth = Json::required<bool>(json, "isInSelectedMonth");
    day.activityLines = Json::required<std::vector<VisibleShareActivityLine>>(json, "activityLines");
}

std::optional<std::string> VisibleShareLegendEntry::statusLabel() const {
    if (isEnded) {
        return "Ended";
    }
    return std::nullopt;
}

std::string VisibleShareLegendEntry::accessibilityLabel() const {
    if (const auto status = statusLabel()) {
        return activityName + ", " + *status;
    }
    return activityName;
}

void to_json(nlohmann::json& json, const VisibleShareLegendEntry& entry) {
    json = {{"activitySeriesID", entry.activitySeriesID},
            {"activityName", entry.activityName},
            {"colorHex", entry.colorHex},
            {"isEnded", entry.isEnded}};
}

void from_json(const nlohmann::json& json, VisibleShareLegendEntry& entry) {
    entry.activitySeriesID = Json::required<Uuid>(json, "activitySeriesID");
    entry.activityName = Json::required<std::string>(json, "activityName");
    entry.colorHex = Json::required<std::string>(json, "colorHex");
    entry.isEnded = Json::required<bool>(json, "isEnded");
}

void to_json(nlohmann::json& json, const VisibleShareWatermark& watermark) {
    json = {{"displayName", watermark.displayName}};
    if (watermark.iconPNGData) {
        json["iconPNGData"] = Json::base64Value(*watermark.iconPNGData);
    }
}

void from_json(const nlohmann::json& json, VisibleShareWatermark& watermark) {
    watermark.displayName = Json::required<std::string>(json, "displayName");
    watermark.iconPNGData = Json::optional<QByteArray>(json, "iconPNGData");
}

std::vector<std::string> VisibleShareMonth::contentAccessibilityLabels() const {
    std::vector<std::string> labels;
    labels.push_back(monthTitle);
    if (identityLine) {
        labels.push_back(*identityLine);
    }
    labels.insert(labels.end(), weekdayAccessibilityLabels.begin(), weekdayAccessibilityLabels.end());
    for (const auto& day : days) {
        labels.push_back(day.accessibilityLabel);
    }
    for (const auto& day : days) {
        for (const auto& line : day.activityLines) {
            labels.push_back(line.accessibilityLabel);
        }
    }
    for (const auto& entry : legend) {
        labels.push_back(entry.accessibilityLabel());
    }
    labels.push_back("App watermark, " + watermark.displayName);
    return labels;
}

void to_json(nlohmann::json& json, const VisibleShareMonth& month) {
    json = {{"yearMonth", month.yearMonth},
            {"monthTitle", month.monthTitle},
            {"weekdayLabels", month.weekdayLabels},
            {"weekdayAccessibilityLabels", month.weekdayAccessibilityLabels},
            {"days", month.days},
            {"activityLineLayout", month.activityLineLayout},
            {"maximumActivityLineCount", month.maximumActivityLineCount},
            {"legend", month.legend},
            {"watermark", month.watermark}};
    Json::putOptional(json, "identityLine", month.identityLine);
}

void from_json(const nlohmann::json& json, VisibleShareMonth& month) {
    month.yearMonth = Json::required<YearMonth>(json, "yearMonth");
    month.monthTitle = Json::required<std::string>(json, "monthTitle");
    month.identityLine = Json::optional<std::string>(json, "identityLine");
    month.weekdayLabels = Json::required<std::vector<std::string>>(json, "weekdayLabels");
    month.weekdayAccessibilityLabels = Json::required<std::vector<std::string>>(json, "weekdayAccessibilityLabels");
    month.days = Json::required<std::vector<VisibleShareDay>>(json, "days");
    month.activityLineLayout = Json::required<ShareActivityLineLayout>(json, "activityLineLayout");
    month.maximumActivityLineCount = Json::required<std::int64_t>(json, "maximumActivityLineCount");
    month.legend = Json::required<std::vector<VisibleShareLegendEntry>>(json, "legend");
    month.watermark = Json::required<VisibleShareWatermark>(json, "watermark");
}

void to_json(nlohmann::json& json, const VisibleShareImagePreview& preview) {
    json = {
        {"month", preview.month}, {"pngByteCount", preview.pngByteCount}, {"imagePixelSize", preview.imagePixelSize}};
    Json::putOptional(json, "savedPNGFileName", preview.savedPNGFileName);
}

void from_json(const nlohmann::json& json, VisibleShareImagePreview& preview) {
    preview.month = Json::required<VisibleShareMonth>(json, "month");
    preview.pngByteCount = Json::required<std::int64_t>(json, "pngByteCount");
    preview.imagePixelSize = Json::required<VisibleElementSize>(json, "imagePixelSize");
    preview.savedPNGFileName = Json::optional<std::string>(json, "savedPNGFileName");
}

namespace ShareMonthImageLayout {

double dayHeight(const VisibleShareMonth& month) {
    // Rows of two 8-point bars, 6 points apart, starting 44 points down and leaving 14 below.
    const std::int64_t lines = std::clamp<std::int64_t>(month.maximumActivityLineCount, 0, 6);
    const double rows = static_cast<double>((lines + 1) / 2);
    const double needed = 8 * rows + 6 * std::max(rows - 1, 0.0) + 44 + 14;
    return std::max(needed, 88.0);
}

} // namespace ShareMonthImageLayout

const char* ShareMonthImageError::what() const noexcept {
    switch (m_case) {
    case Case::previewUnavailable:
        return "ShareMonthImageError.previewUnavailable";
    case Case::renderingFailed:
        return "ShareMonthImageError.renderingFailed";
    case Case::pngEncodingFailed:
        return "ShareMonthImageError.pngEncodingFailed";
    }
    return "ShareMonthImageError";
}

namespace {

// One possible legend entry: a current activity or an ended series, listed by place.
struct ShareSeriesCandidate {
    PlacedSeriesKey key;
    std::string activityName;
    std::string colorHex;
};

bool listsBefore(const ShareSeriesCandidate& first, const ShareSeriesCandidate& second) {
    return first.key < second.key;
}

} // namespace

VisibleShareMonth ShareMonthBuilder::shareMonth(const VisibleCalendarMonth& calendarMonth,
                                                const ActivityRecordingSnapshot& snapshot,
                                                std::int64_t recordingDayTotal,
                                                const std::optional<VisibleMilestoneRecognition>& recognition,
                                                bool milestoneTitlesEnabled,
                                                const ApplicationBundleMetadata& metadata) {
    VisibleShareMonth month;
    month.yearMonth = calendarMonth.yearMonth;
    month.monthTitle = calendarMonth.monthTitle;
    month.weekdayLabels = calendarMonth.weekdayLabels;
    month.weekdayAccessibilityLabels = calendarMonth.weekdayAccessibilityLabels;
    if (milestoneTitlesEnabled && recordingDayTotal != 0) {
        std::string identity = ApplicationText::recordingDaySummary(recordingDayTotal);
        if (recognition) {
            identity.append(ApplicationText::milestoneSeparator).append(recognition->title);
        }
        month.identityLine = std::move(identity);
    }
    month.activityLineLayout = ShareActivityLineLayout::twoColumn;
    const std::int64_t columns = linesPerRow(month.activityLineLayout);

    std::unordered_set<Uuid> seriesInUse;
    month.days.reserve(calendarMonth.days.size());
    for (const auto& calendarDay : calendarMonth.days) {
        VisibleShareDay day;
        day.date = calendarDay.date;
        day.dayLabel = calendarDay.dayLabel;
        day.annotation = calendarDay.annotation;
        day.accessibilityLabel = calendarDay.accessibilityLabel;
        day.isInSelectedMonth = calendarDay.isInSelectedMonth;
        day.activityLines.reserve(calendarDay.activityLines.size());
        for (std::size_t index = 0; index < calendarDay.activityLines.size(); ++index) {
            const auto& line = calendarDay.activityLines[index];
            const auto position = static_cast<std::int64_t>(index);
            day.activityLines.push_back(VisibleShareActivityLine{
                line.activitySeriesID, line.activityName, line.colorHex, line.completionLevel, line.lengthFraction,
                position / columns, position % columns, line.accessibilityLabel});
            seriesInUse.insert(line.activitySeriesID);
        }
        month.maximumActivityLineCount =
            std::max(month.maximumActivityLineCount, static_cast<std::int64_t>(day.activityLines.size()));
        month.days.push_back(std::move(day));
    }

    std::vector<ShareSeriesCandidate> candidates;
    for (const auto& preset : snapshot.activityPresets) {
        if (seriesInUse.contains(preset.id)) {
            candidates.push_back(
                {{preset.order, preset.historicalOrder, false, preset.id}, preset.name, preset.colorHex});
        }
    }
    for (const auto& series : snapshot.endedActivitySeries) {
        if (seriesInUse.contains(series.activitySeriesID)) {
            candidates.push_back({{series.order, series.historicalOrder, true, series.activitySeriesID},
                                  series.activityName,
                                  series.colorHex});
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(), listsBefore);
    month.legend.reserve(candidates.size());
    for (auto& candidate : candidates) {
        month.legend.push_back(VisibleShareLegendEntry{candidate.key.activitySeriesID,
                                                       std::move(candidate.activityName), std::move(candidate.colorHex),
                                                       candidate.key.isEnded});
    }
    month.watermark = VisibleShareWatermark{metadata.displayName, metadata.iconPNGData};
    return month;
}
