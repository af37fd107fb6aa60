#include "Platform/Text.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(TextTests, TrimsUnicodeWhiteSpaceAndLineBreaks) {
    EXPECT_EQ(Text::trimmingWhitespaceAndNewlines(" \t\n Run\u00A0\u2028\u3000"), "Run");
    EXPECT_EQ(Text::trimmingWhitespaceAndNewlines("Read a book"), "Read a book");
    EXPECT_TRUE(Text::isBlank("\u2029 \r\n"));
    EXPECT_FALSE(Text::isBlank(" x "));
}

TEST(TextTests, ComparesCanonicallyAndInFileBrowserOrder) {
    EXPECT_TRUE(Text::canonicallyEqual("caf\u00E9", "cafe\u0301"));
    EXPECT_FALSE(Text::canonicallyEqual("cafe", "caf\u00E9"));
    // Canonical, not compatibility, equivalence: a ligature or fullwidth letters stay other text.
    EXPECT_FALSE(Text::canonicallyEqual("\uFB01sh", "fish"));
    EXPECT_FALSE(Text::canonicallyEqual("\uFF32\uFF55\uFF4E", "Run"));
    EXPECT_TRUE(Text::canonicallyEqual("\u212B", "\u00C5")); // the angstrom sign is canonically Å
    EXPECT_EQ(Text::lowercased("ÉTÉ Run"), "été run");
    EXPECT_EQ(Text::localizedStandardCompare("Item 2", "item 10"), std::weak_ordering::less);
    EXPECT_EQ(Text::localizedStandardCompare("apple", "Banana"), std::weak_ordering::less);
    EXPECT_NE(Text::localizedStandardCompare("Run", "run"), std::weak_ordering::equivalent);
}

TEST(TextTests, SortsComposedTextsOnceEachByScalarValue) {
    EXPECT_EQ(Text::canonicallyComposed("cafe\u0301"), "caf\u00E9");
    EXPECT_EQ(Text::canonicallyComposed("\u212B"), "\u00C5");
    // U+FF5A comes before U+1D49C, which UTF-16 units would put first; canonically equal texts meet as one.
    EXPECT_EQ(Text::sortedByScalarValues({"\U0001D49C", "\uFF5A", "cafe\u0301", "caf\u00E9", "Z", "a", "Z"}),
              (std::vector<std::string>{"Z", "a", "caf\u00E9", "\uFF5A", "\U0001D49C"}));
}

TEST(TextTests, SortKeysOrderAsTheLocalizedStandardComparison) {
    const std::vector<std::string> texts = {"Item 10", "item 2", "Item 2",    "apple",      "Äpfel",   "Apfel",
                                            "",        "z",      "caf\u00E9", "cafe\u0301", "Item 02", "\u4E2D\u6587",
                                            "Run 9",   "run 10"};
    for (const auto& first : texts) {
        for (const auto& second : texts) {
            auto keyed = Text::localizedStandardSortKey(first) <=> Text::localizedStandardSortKey(second);
            if (keyed == 0) {
                keyed = first <=> second;
            }
            EXPECT_EQ(std::weak_ordering(keyed), Text::localizedStandardCompare(first, second))
                << first << " / " << second;
        }
    }
}

} // namespace
