/*
 * Checks how JSON text becomes typed values and what a failed read reports. The tests parse
 * literals, read keys through the Json helpers and compare the value or the JsonDecodingError; the
 * last covers the text forms of UUIDs, instants, file URLs and base64. They share no state.
 */
#include "Platform/Instant.h"
#include "Platform/Json.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

namespace {

TEST(JsonTests, RequiredAndOptionalKeys) {
    const auto object = Json::parse(R"({"count": 3, "whole": 4.0, "name": "x", "flag": null})");
    EXPECT_EQ(Json::required<std::int64_t>(object, "count"), 3);
    // A zero fraction still counts as an integer, so 4.0 reads as 4, while 3.5 is refused in a
    // later test.
    EXPECT_EQ(Json::required<std::int64_t>(object, "whole"), 4);
    EXPECT_EQ(Json::optional<bool>(object, "flag"), std::nullopt);
    // A key set to null and an absent key read alike, so callers cannot tell them apart.
    EXPECT_EQ(Json::optional<bool>(object, "absent"), std::nullopt);
    EXPECT_EQ(Json::required<std::string>(object, "name"), "x");
}

TEST(JsonTests, NegativeIntegersReadWithinTheirType) {
    const auto object = Json::parse(R"({"negative": -2, "low": -9223372036854775808, "small": -129})");
    EXPECT_EQ(Json::required<std::int64_t>(object, "negative"), -2);
    EXPECT_EQ(Json::required<std::int64_t>(object, "low"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Json::required<std::int32_t>(object, "negative"), -2);
    // One below the type's minimum of -128: a plain cast would wrap it to 127, so the read has to
    // throw.
    EXPECT_THROW(Json::required<std::int8_t>(object, "small"), JsonDecodingError);
    EXPECT_THROW(Json::required<std::uint32_t>(object, "negative"), JsonDecodingError);
}

TEST(JsonTests, ErrorsNameTheKeyAndTheProblem) {
    const auto object = Json::parse(R"({"count": 3.5, "name": 1, "inner": {"value": "a"}})");
    const auto message = [&](auto&& read) {
        try {
            read();
        } catch (const JsonDecodingError& error) {
            return std::string(error.what());
        }
        // Reached when nothing was thrown, so a missing error shows up as a text mismatch.
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { Json::required<std::int64_t>(object, "count"); }),
              "Invalid JSON at \"count\": expected an integer, found a number with a fraction");
    EXPECT_EQ(message([&] { Json::required<std::string>(object, "name"); }),
              "Invalid JSON at \"name\": expected a string, found an integer");
    EXPECT_EQ(message([&] { Json::required<bool>(object, "missing"); }),
              "Invalid JSON: the required key \"missing\" is missing");
    // Searching backwards from position 0 can match only at the start, which leaves the rest of
    // the message free.
    EXPECT_EQ(message([&] { Json::parse("{"); }).rfind("Invalid JSON: the text is not valid JSON", 0), 0u);
    // The outer key goes in front, so a path grows outwards as the error passes up.
    const auto nested = JsonDecodingError("value", "expected a Boolean").inside("inner");
    EXPECT_EQ(nested.path(), "inner.value");
}

TEST(JsonTests, UuidTextInstantAndFileURL) {
    const auto uuid = Uuid::fromString("0f0e0d0c-0b0a-4908-8706-050403020100");
    ASSERT_TRUE(uuid);
    EXPECT_EQ(uuid->uuidString(), "0F0E0D0C-0B0A-4908-8706-050403020100");
    // The first text has the right 36 characters but a misplaced hyphen, so checking the length
    // alone would let it through.
    for (const char* text : {"0F0E0D0C0B0A-4908-8706-050403020100-", "{0F0E0D0C-0B0A-4908-8706-050403020100}",
                             "0F0E0D0C-0B0A-4908-8706-05040302010G", ""}) {
        EXPECT_FALSE(Uuid::fromString(text)) << text;
    }
    EXPECT_NE(Uuid::random(), Uuid::random());

    EXPECT_EQ(nlohmann::json(Instant{12.5}).dump(), "12.5");
    EXPECT_EQ(Json::fileURLText("/tmp/a b/store"), "file:///tmp/a%20b/store");
    EXPECT_EQ(Json::fileURL(nlohmann::json("file:///tmp/a%20b/store")), std::filesystem::path("/tmp/a b/store"));
    EXPECT_THROW(Json::fileURL(nlohmann::json("https://example.com/x")), JsonDecodingError);
    // The byte 0x89 cannot begin valid UTF-8, so this round trip shows that binary data survives.
    EXPECT_EQ(Json::base64(Json::base64Value(QByteArray("\x89PNG", 4))), QByteArray("\x89PNG", 4));
    EXPECT_THROW(Json::base64(nlohmann::json("not base64!")), JsonDecodingError);
}

} // namespace
