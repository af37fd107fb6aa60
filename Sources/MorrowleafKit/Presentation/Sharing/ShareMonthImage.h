#pragma once

#include "Core/ActivityRecord.h"
#include "Core/ActivityRecordingSnapshot.h"
#include "Core/ApplicationBundleMetadata.h"
#include "Core/CalendarAnnotationPresentation.h"
#include "Core/CalendarDate.h"
#include "Core/MilestoneRecognition.h"
#include "Platform/Uuid.h"
#include "Presentation/Sharing/VisibleElementSize.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

// The month image as plain values: everything the picture shows, self-contained, so that a copy can be
// painted on a worker thread while the records change.

enum class ShareActivityLineLayout { oneColumn, twoColumn };

// Bars per row of a day: 1 or 2.
int linesPerRow(ShareActivityLineLayout layout);

void to_json(nlohmann::json& json, ShareActivityLineLayout layout);
void from_json(const nlohmann::json& json, ShareActivityLineLayout& layout);

// One activity bar of one day.
struct VisibleShareActivityLine {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    CompletionLevel completionLevel = CompletionLevel::complete;
    double lengthFraction = 0;
    std::int64_t row = 0;
    std::int64_t column = 0;
    std::string accessibilityLabel;

    // The activity's UUID text, ":", row, ":", column.
    std::string id() const;

    bool operator==(const VisibleShareActivityLine&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareActivityLine& line);
void from_json(const nlohmann::json& json, VisibleShareActivityLine& line);

// One cell of the 7 x 6 grid.
struct VisibleShareDay {
    CalendarDate date;
    std::string dayLabel;
    VisibleCalendarAnnotation annotation;
    std::string accessibilityLabel;
    bool isInSelectedMonth = false;
    std::vector<VisibleShareActivityLine> activityLines;

    // All lines up to 6; from 7 on the first 5, so that the sixth slot can hold the overflow label.
    std::vector<VisibleShareActivityLine> presentedActivityLines() const;
    // 0, or at least 2.
    std::size_t hiddenActivityLineCount() const;
    // "+N" when lines are hidden.
    std::optional<std::string> overflowLabel() const;

    bool operator==(const VisibleShareDay&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareDay& day);
void from_json(const nlohmann::json& json, VisibleShareDay& day);

// One activity listed under the grid.
struct VisibleShareLegendEntry {
    Uuid activitySeriesID;
    std::string activityName;
    std::string colorHex;
    bool isEnded = false;

    // "Ended" for a deleted activity whose history shows in the month.
    std::optional<std::string> statusLabel() const;
    // The name, and ", Ended" for an ended activity.
    std::string accessibilityLabel() const;

    bool operator==(const VisibleShareLegendEntry&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareLegendEntry& entry);
void from_json(const nlohmann::json& json, VisibleShareLegendEntry& entry);

// The application mark in the image's footer.
struct VisibleShareWatermark {
    std::string displayName;
    std::optional<QByteArray> iconPNGData;

    bool hasIcon() const { return iconPNGData.has_value() && !iconPNGData->isEmpty(); }

    bool operator==(const VisibleShareWatermark&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareWatermark& watermark);
void from_json(const nlohmann::json& json, VisibleShareWatermark& watermark);

// Everything the month image shows.
struct VisibleShareMonth {
    YearMonth yearMonth;
    std::string monthTitle;
    std::optional<std::string> identityLine;
    std::vector<std::string> weekdayLabels;
    std::vector<std::string> weekdayAccessibilityLabels;
    std::vector<VisibleShareDay> days;
    ShareActivityLineLayout activityLineLayout = ShareActivityLineLayout::twoColumn;
    std::int64_t maximumActivityLineCount = 0;
    std::vector<VisibleShareLegendEntry> legend;
    VisibleShareWatermark watermark;

    // The picture keeps its light palette whatever the system appearance.
    bool usesFixedLightAppearance() const { return true; }
    // The spoken content of the image, in reading order; hidden lines are spoken too.
    std::vector<std::string> contentAccessibilityLabels() const;

    bool operator==(const VisibleShareMonth&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareMonth& month);
void from_json(const nlohmann::json& json, VisibleShareMonth& month);

// The share section of the acceptance report, present while an image is ready.
struct VisibleShareImagePreview {
    VisibleShareMonth month;
    std::int64_t pngByteCount = 0;
    VisibleElementSize imagePixelSize;
    std::optional<std::string> savedPNGFileName;

    bool operator==(const VisibleShareImagePreview&) const = default;
};

void to_json(nlohmann::json& json, const VisibleShareImagePreview& preview);
void from_json(const nlohmann::json& json, VisibleShareImagePreview& preview);

// The one layout rule shared by the canvas height and the painter's grid.
namespace ShareMonthImageLayout {

// Height in points of every day cell: 88, or 94 when some day has 5 lines or more.
double dayHeight(const VisibleShareMonth& month);

} // namespace ShareMonthImageLayout

// Turns the month the calendar page shows into the month image's model. The result is a snapshot: later changes
// to the records do not alter it.
struct ShareMonthBuilder {
    ShareMonthBuilder() = delete;

    // `calendarMonth` is the shown grid; `snapshot` supplies the legend's activities and ended series. The identity
    // line appears only with milestone titles on and at least one recorded day, with the title of `recognition`
    // (the one visible at the moment of the request) when there is one.
    static VisibleShareMonth shareMonth(const VisibleCalendarMonth& calendarMonth,
                                        const ActivityRecordingSnapshot& snapshot, std::int64_t recordingDayTotal,
                                        const std::optional<VisibleMilestoneRecognition>& recognition,
                                        bool milestoneTitlesEnabled, const ApplicationBundleMetadata& metadata);
};

// The errors of month-image sharing; they carry no text of their own.
class ShareMonthImageError : public std::exception {
public:
    enum class Case { previewUnavailable, renderingFailed, pngEncodingFailed };

    explicit ShareMonthImageError(Case errorCase) : m_case(errorCase) {}

    Case errorCase() const { return m_case; }
    const char* what() const noexcept override;

    bool operator==(const ShareMonthImageError& other) const { return m_case == other.m_case; }

private:
    Case m_case;
};
