#pragma once

#include <bit>
#include <compare>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>

// A point in time as seconds since 2001-01-01 00:00:00 UTC, the form every stored and reported instant takes.
struct Instant {
    double secondsSinceReferenceDate = 0;

    // Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixEpochOffset = 978307200.0;

    static Instant now();
    static Instant fromUnixSeconds(double seconds) { return Instant{seconds - unixEpochOffset}; }
    static Instant fromUnixMilliseconds(double milliseconds) { return fromUnixSeconds(milliseconds / 1000.0); }

    double unixSeconds() const { return secondsSinceReferenceDate + unixEpochOffset; }
    double unixMilliseconds() const { return unixSeconds() * 1000.0; }

    Instant addingSeconds(double seconds) const { return Instant{secondsSinceReferenceDate + seconds}; }
    double secondsSince(Instant other) const { return secondsSinceReferenceDate - other.secondsSinceReferenceDate; }

    auto operator<=>(const Instant&) const = default;
};

template <> struct std::hash<Instant> {
    std::size_t operator()(Instant instant) const noexcept {
        // −0 and +0 are one instant.
        const double seconds = instant.secondsSinceReferenceDate == 0 ? 0.0 : instant.secondsSinceReferenceDate;
        return std::hash<std::uint64_t>()(std::bit_cast<std::uint64_t>(seconds));
    }
};

void to_json(nlohmann::json& json, const Instant& instant);
void from_json(const nlohmann::json& json, Instant& instant);

// A span of time, end exclusive.
struct DateInterval {
    Instant start;
    Instant end;

    double duration() const { return end.secondsSince(start); }
    bool contains(Instant instant) const { return start <= instant && instant < end; }

    bool operator==(const DateInterval&) const = default;
};
