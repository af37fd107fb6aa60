#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// An integer read from text as its sign and magnitude, so that each reader applies its own range.
struct SignedMagnitude {
    bool isNegative = false;
    std::uint64_t magnitude = 0;

    bool operator==(const SignedMagnitude&) const = default;
};

// An optional "+" or "-" followed by one or more ASCII digits of `base` (10, or 16 in either case), nothing else,
// whose magnitude fits 64 bits; leading zeros are fine.
std::optional<SignedMagnitude> parseSignedMagnitude(std::string_view text, int base);
