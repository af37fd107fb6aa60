#include "Core/IntegerText.h"

#include <charconv>

std::optional<SignedMagnitude> parseSignedMagnitude(std::string_view text, int base) {
    SignedMagnitude value;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        value.isNegative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Read unsigned, which takes no sign of its own, and only if all of the rest is digits.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value.magnitude, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}
