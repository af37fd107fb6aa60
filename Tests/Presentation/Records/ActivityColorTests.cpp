#include "Presentation/Records/ActivityColor.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

ActivityColor rgb(int red, int green, int blue) {
    return ActivityColor{red / 255.0, green / 255.0, blue / 255.0, 1.0};
}

TEST(ActivityColorTests, ParsingIsLenientAndUnreadableTextIsBlack) {
    const struct {
        const char* text;
        ActivityColor expected;
    } cases[] = {
        {"#9B8ED0", rgb(155, 142, 208)},
        {"9B8ED0", rgb(155, 142, 208)},
        {"#9b8ed0", rgb(155, 142, 208)},
        {"#+9B8ED0", rgb(155, 142, 208)},
        {"#ABC", rgb(0, 10, 188)},      // a smaller number, not a shorthand
        {"#1FF8800", rgb(255, 136, 0)}, // only the low 24 bits count
        {"#FFFFFFFFFFFFFFFF", rgb(255, 255, 255)},
        {"#00000000000000000000FF", rgb(0, 0, 255)}, // leading zeros are not significant
        {"", rgb(0, 0, 0)},
        {"#", rgb(0, 0, 0)},
        {"#GG0000", rgb(0, 0, 0)},
        {" #9B8ED0", rgb(0, 0, 0)},
        {"#9B8ED0 ", rgb(0, 0, 0)},
        {"##9B8ED0", rgb(0, 0, 0)},
        {"#0x9B8ED0", rgb(0, 0, 0)},
        {"#9B_8ED0", rgb(0, 0, 0)},
        {"#+", rgb(0, 0, 0)},
        {"#-0", rgb(0, 0, 0)},
        {"#-9B8ED0", rgb(0, 0, 0)},
        {"#10000000000000000", rgb(0, 0, 0)}, // seventeen digits do not fit in 64 bits
        {"#９B8ED0", rgb(0, 0, 0)},           // a full-width digit
    };
    for (const auto& parseCase : cases) {
        SCOPED_TRACE(parseCase.text);
        EXPECT_EQ(ActivityColor::fromActivityHex(parseCase.text), parseCase.expected);
    }
}

TEST(ActivityColorTests, FormattingClampsAndRoundsHalvesUp) {
    EXPECT_EQ((ActivityColor{0.5, 0, 1, 1}.activityHex()), "#8000FF");
    EXPECT_EQ((ActivityColor{1.2, -0.1, 0, 1}.activityHex()), "#FF0000");
    EXPECT_EQ((ActivityColor{155 / 255.0, 142 / 255.0, 208 / 255.0, 0.5}.activityHex()), "#9B8ED0");
    EXPECT_FALSE((ActivityColor{std::numeric_limits<double>::quiet_NaN(), 0, 0, 1}.activityHex()));

    char text[8];
    for (int value = 0; value <= 255; ++value) {
        std::snprintf(text, sizeof text, "#%02X%02X%02X", value, 255 - value, value / 2);
        EXPECT_EQ(ActivityColor::fromActivityHex(text).activityHex(), text);
        // Through the views' colour type as well.
        EXPECT_EQ(ActivityColor::fromQColor(activityQColor(text))->activityHex(), text);
    }
}

TEST(ActivityColorTests, QColorConversion) {
    EXPECT_EQ(activityQColor("#9B8ED0"), QColor(155, 142, 208));
    EXPECT_EQ(activityQColor("nonsense"), QColor(0, 0, 0));
    EXPECT_FALSE(ActivityColor::fromQColor(QColor()));
    const auto halfTransparent = ActivityColor::fromQColor(QColor(255, 128, 0, 100));
    ASSERT_TRUE(halfTransparent);
    EXPECT_EQ(halfTransparent->activityHex(), "#FF8000");
    EXPECT_EQ(ActivityColor::fromQColor(QColor::fromHsv(0, 255, 255))->activityHex(), "#FF0000");
}

} // namespace
