#pragma once

#include "Platform/Json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <string>

// Decodes `json` as T and returns the decoding error's message, or "no error".
template <typename T> std::string decodingError(const nlohmann::json& json) {
    try {
        (void)json.get<T>();
    } catch (const JsonDecodingError& error) {
        return error.what();
    }
    return "no error";
}

// Encoding `value` gives exactly `expected`; decoding that text gives `value` back, also with an unknown key
// added; removing any key other than the optional ones, or making it null, makes decoding fail naming that key.
template <typename T>
void expectJsonForm(const T& value, const nlohmann::json& expected, const std::set<std::string>& optionalKeys = {}) {
    EXPECT_EQ(nlohmann::json(value), expected);
    EXPECT_EQ(Json::parse(Json::compact(expected)).get<T>(), value);
    auto withUnknownKey = expected;
    withUnknownKey["unknownKey"] = 1;
    EXPECT_EQ(withUnknownKey.get<T>(), value);
    for (const auto& [key, ignored] : expected.items()) {
        if (optionalKeys.contains(key)) {
            continue;
        }
        auto incomplete = expected;
        incomplete.erase(key);
        EXPECT_THAT(decodingError<T>(incomplete), testing::HasSubstr("\"" + key + "\"")) << "without " << key;
        auto withNull = expected;
        withNull[key] = nullptr;
        EXPECT_THAT(decodingError<T>(withNull), testing::HasSubstr("\"" + key + "\"")) << "with null " << key;
    }
}
