#pragma once

#include "Presentation/Sharing/ShareMonthImage.h"

#include <QByteArray>
#include <string>
#include <vector>

// Hand-built months for the sharing tests: September 2026 in the Gregorian calendar, weeks from Sunday,
// 42 days from August 30 to October 10.
namespace ShareMonthSamples {

struct Activity {
    Uuid id;
    std::string name;
    std::string colorHex;
    bool isEnded = false;
};

// Three activities, the last one ended.
std::vector<Activity> activities();

// The month without lines, legend or identity line.
VisibleShareMonth emptySeptember();

// Grid index of a day of September 2026 (September 1 is index 2).
std::size_t indexOfSeptember(int day);

// Gives the day `count` lines of the activities in turn, placed two to a row, and keeps the month's
// maximum line count and legend up to date.
void addLines(VisibleShareMonth& month, std::size_t dayIndex, int count, const std::vector<Activity>& activities,
              double lengthFraction = 1.0);

// A busy month: lines on many days, one day with 8, the three activities in the legend.
VisibleShareMonth busySeptember();

// A small opaque PNG to stand for the application icon.
QByteArray iconPNG();

} // namespace ShareMonthSamples
