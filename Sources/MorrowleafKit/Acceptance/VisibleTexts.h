#pragma once

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Platform/Instant.h"
#include "Presentation/Shell/CalendarMonthPresentation.h"
#include "Presentation/Statistics/StatisticsValues.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

class ApplicationRuntime;

// The runtime's own account of the texts its state puts on screen, in a fixed order, built from state alone and
// never from views. Not sorted and not made unique: a text may stand more than once.

// The whole list: the page switcher, the page (or settings, or statistics), then the layers above it. `month` is the
// runtime's calendar month and `instant` its clock's reading, both taken once by the caller.
std::vector<std::string> visibleTexts(const ApplicationRuntime& runtime, const VisibleCalendarMonth& month,
                                      Instant instant);
// The statistics page's texts; meaningful only while statistics are presented.
std::vector<std::string> statisticsVisibleTexts(const ApplicationRuntime& runtime);
// The date inspector's texts; empty while no date is selected.
std::vector<std::string> dateInspectorVisibleTexts(const ApplicationRuntime& runtime);

// What the statistics page shows in `mode` around its rows, which the required texts name as well: the tracking labels,
// the sentence on how days are counted, the rules, and the empty text when there are no rows.
void appendStatisticsExplanation(std::vector<std::string>& texts, StatisticsMode mode, bool hasRows);

// Fixed texts that the required texts name as well.
inline constexpr std::array<std::string_view, 3> sharePreviewTexts = {
    "Your month in view", AccessibilityLabels::saveImage, AccessibilityLabels::closeImagePreview};
inline constexpr std::array<std::string_view, 2> sharePreviewFailureTexts = {"Image error",
                                                                             "Close this preview and try again."};
