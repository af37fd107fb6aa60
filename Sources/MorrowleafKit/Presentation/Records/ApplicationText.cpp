/*
 * Words a count of recorded days, with `dayUnit` choosing between singular and plural.
 */
#include "Presentation/Records/ApplicationText.h"

std::string ApplicationText::recordingDaySummary(std::int64_t total) {
    return std::to_string(total) + " " + std::string(dayUnit(total)) + " recorded";
}

std::string_view ApplicationText::dayUnit(std::int64_t count) {
    return count == 1 ? "day" : "days";
}
