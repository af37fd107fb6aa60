#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Texts the runtime words for several views.
struct ApplicationText {
    ApplicationText() = delete;

    // The recorded-day total: "1 day recorded", "0 days recorded", "12 days recorded".
    static std::string recordingDaySummary(std::int64_t total);
    // The word after a count of days: "day" for 1, "days" otherwise.
    static std::string_view dayUnit(std::int64_t count);

    // Between the recorded-day summary and a milestone title: a space, a middle dot (U+00B7), a space.
    static constexpr std::string_view milestoneSeparator = " \u00B7 ";
};
