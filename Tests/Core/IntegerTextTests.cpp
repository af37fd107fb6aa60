#include "Core/IntegerText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

TEST(IntegerTextTests, ReadsOneSignAndDigitsOfTheBaseToTheEnd) {
    struct Case {
        std::string_view text;
        int base;
        std::optional<SignedMagnitude> expected;
    };
    const Case cases[] = {
        {"0042", 10, SignedMagnitude{false, 42}},
        {"+7", 10, SignedMagnitude{false, 7}},
        {"-0", 10, SignedMagnitude{true, 0}},
        {"-9223372036854775808", 10, SignedMagnitude{true, 9223372036854775808ULL}},
        {"18446744073709551615", 10, SignedMagnitude{false, 18446744073709551615ULL}},
        {"18446744073709551616", 10, std::nullopt},
        {"9B8eD0", 16, SignedMagnitude{false, 0x9B8ED0}},
        {"-ff", 16, SignedMagnitude{true, 0xFF}},
        {"1A", 10, std::nullopt},
        {"0x1A", 16, std::nullopt},
        {"", 10, std::nullopt},
        {"-", 16, std::nullopt},
        {"+-1", 10, std::nullopt},
        {" 1", 10, std::nullopt},
        {"1 ", 10, std::nullopt},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(parseSignedMagnitude(testCase.text, testCase.base), testCase.expected)
            << testCase.text << " in base " << testCase.base;
    }
}

} // namespace
