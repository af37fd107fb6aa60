/*
 * Joins a day count to its noun, singular for exactly 1.
 */
#include "Records/ApplicationText.h"

std::string ApplicationText::recordingDaySummary(std::int64_t total) {
    return std::to_string(total) + (total == 1 ? " day" : " days") + " recorded";
}
