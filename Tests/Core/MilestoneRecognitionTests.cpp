/*
 * Pins down the milestone rules from title lookup to JSON. A recognition stores a threshold, the
 * instant it was reached and a banner flag; the title and expiry are derived when the visible
 * value is built. The catalogue tests come first because visibility depends on them: a threshold
 * without a title yields no visible value. The JSON tests then hold the stored form to lenient
 * handling of one key and strict handling of the rest.
 */
#include "Core/MilestoneRecognition.h"
#include "Support/JsonExpectations.h"

#include <gtest/gtest.h>
#include <unicode/unistr.h>

namespace {

TEST(MilestoneRecognitionTests, TwelveThresholdsWithTheirTitles) {
    // Listed in ascending threshold order, because the loop below compares entries by position as
    // well as by content.
    const std::vector<std::tuple<std::int64_t, std::string, UChar32>> expected = {
        {1, "就记一下", 0x1F642},       {10, "稍微认真", 0x1F60F},    {30, "热度已经超时", 0x1FAE0},
        {60, "还在顺手", 0x1F92D},      {100, "百来天而已", 0x1F937}, {180, "半年没当回事", 0x1F617},
        {270, "认真得不明显", 0x1FAE2}, {365, "也就一年", 0x1F60C},   {500, "长期但嘴硬", 0x1F624},
        {600, "稳得像随便", 0x1F971},   {730, "不小心两年", 0x1F937}, {1000, "随手一千天", 0x1F60E},
    };
    const auto& titles = MilestoneTitleCatalog::titles();
    // Must be an ASSERT: the loop advances the iterator without checking for the end, so a shorter
    // catalogue would be read past its last entry.
    ASSERT_EQ(titles.size(), expected.size());
    auto entry = titles.begin();
    for (const auto& [threshold, words, emoji] : expected) {
        EXPECT_EQ(entry->first, threshold);
        // The words, one plain space and a single emoji code point without a variation selector.
        icu::UnicodeString suffix(" ");
        suffix.append(emoji);
        // Declared inside the loop because toUTF8String appends to its target; a reused string
        // would carry over earlier suffixes.
        std::string suffixText;
        suffix.toUTF8String(suffixText);
        EXPECT_EQ(entry->second, words + suffixText) << threshold;
        ++entry;
    }
    // Repeated calls must return the same table object, not an equal copy.
    EXPECT_EQ(&MilestoneTitleCatalog::titles(), &titles);

    EXPECT_EQ(MilestoneTitleCatalog::title(365), "也就一年 \U0001F60C");
    // Lookup is by exact threshold, not the nearest one below: 364 does not fall back to 270, nor
    // 1001 to 1000.
    for (const std::int64_t total : {0, 2, 11, 364, 1001, -1}) {
        EXPECT_FALSE(MilestoneTitleCatalog::title(total)) << total;
    }
}

TEST(MilestoneRecognitionTests, VisibleForOneDayWhileTheTotalReachesTheThreshold) {
    const Instant recognizedAt{786000000.25};
    const PersistedMilestoneRecognition recognition{10, recognizedAt, true};
    EXPECT_EQ(recognition.expiresAt(), recognizedAt.addingSeconds(86400));

    struct Case {
        double offset;
        std::int64_t total;
        bool visible;
    };
    // The window is half-open: offset 0 counts, 86399.999 still counts, 86400 does not. A total of
    // 9 hides threshold 10, while 1000 keeps it visible even though higher thresholds have been
    // passed.
    const Case cases[] = {
        {0, 10, true},       {86399, 10, true}, {86399.999, 12, true}, {86400, 10, false},
        {-0.001, 10, false}, {3600, 9, false},  {3600, 1000, true},
    };
    for (const auto& testCase : cases) {
        const auto instant = recognizedAt.addingSeconds(testCase.offset);
        EXPECT_EQ(recognition.isVisible(instant, testCase.total), testCase.visible)
            << testCase.offset << " s, total " << testCase.total;
        EXPECT_EQ(recognition.visibleValue(instant, testCase.total).has_value(), testCase.visible);
    }
    EXPECT_EQ(recognition.visibleValue(recognizedAt, 10),
              (VisibleMilestoneRecognition{10, "稍微认真 \U0001F60F", recognizedAt, recognizedAt.addingSeconds(86400),
                                           true}));

    // A threshold the catalogue does not know is never shown.
    const PersistedMilestoneRecognition unknown{11, recognizedAt, false};
    // The total of 20 exceeds 11 and the window has just opened, so only the missing title can
    // hide it.
    EXPECT_FALSE(unknown.isVisible(recognizedAt, 20));
    EXPECT_FALSE(unknown.visibleValue(recognizedAt, 20));
}

TEST(MilestoneRecognitionTests, StoredFormJson) {
    const PersistedMilestoneRecognition recognition{365, Instant{786000000.123456789}, false};
    EXPECT_EQ(nlohmann::json(recognition),
              Json::parse(R"({"threshold": 365, "recognizedAt": 786000000.123456789, "isBannerHandled": false})"));
    // Full precision survives the text round trip.
    const auto decoded = Json::parse(Json::compact(nlohmann::json(recognition))).get<PersistedMilestoneRecognition>();
    EXPECT_EQ(decoded.recognizedAt.secondsSinceReferenceDate, recognition.recognizedAt.secondsSinceReferenceDate);
    EXPECT_EQ(decoded, recognition);

    // An absent isBannerHandled decodes as false, and unknown keys are ignored.
    EXPECT_EQ(Json::parse(R"({"threshold": 10, "recognizedAt": 5})").get<PersistedMilestoneRecognition>(),
              (PersistedMilestoneRecognition{10, Instant{5}, false}));
    EXPECT_EQ(Json::parse(R"({"threshold": 10, "recognizedAt": 5, "isBannerHandled": true, "extra": 1})")
                  .get<PersistedMilestoneRecognition>(),
              (PersistedMilestoneRecognition{10, Instant{5}, true}));
    // Numbers are not coerced from strings or truncated from 10.5, and the optional flag must
    // still be a boolean when present.
    for (const char* text :
         {R"({"recognizedAt": 5})", R"({"threshold": 10})", R"({"threshold": 10.5, "recognizedAt": 5})",
          R"({"threshold": "10", "recognizedAt": 5})", R"({"threshold": 10, "recognizedAt": "5"})",
          R"({"threshold": 10, "recognizedAt": 5, "isBannerHandled": "no"})", "[]"}) {
        EXPECT_THROW(Json::parse(text).get<PersistedMilestoneRecognition>(), JsonDecodingError) << text;
    }
}

TEST(MilestoneRecognitionTests, VisibleFormsRequireEveryKey) {
    const VisibleMilestoneRecognition recognition{1, "就记一下 \U0001F642", Instant{100.5}, Instant{86500.5}, false};
    expectJsonForm(recognition, Json::parse(R"({"threshold": 1, "title": "就记一下 \ud83d\ude42",
        "recognizedAt": 100.5, "expiresAt": 86500.5, "isBannerHandled": false})"));
    auto other = recognition;
    // A quarter of a second is enough to break equality, so expiry is not compared in whole
    // seconds.
    other.expiresAt = Instant{86500.25};
    EXPECT_NE(recognition, other);

    const VisibleMilestoneBanner banner{"10 days recorded · 稍微认真 \U0001F60F", "Share your progress →",
                                        "Close milestone banner"};
    expectJsonForm(banner, Json::parse(R"({"summary": "10 days recorded · 稍微认真 😏",
        "shareActionLabel": "Share your progress →", "closeActionLabel": "Close milestone banner"})"));
}

} // namespace
