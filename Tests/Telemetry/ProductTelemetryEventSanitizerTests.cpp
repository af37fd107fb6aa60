#include "Telemetry/ProductTelemetryEventSanitizer.h"

#include <gtest/gtest.h>
#include <ostream>

namespace {

using Value = ProductTelemetryPropertyValue;

const ProductTelemetryProperties shared = {
    {"platform", Value::string("macOS")},
    {"app_version", Value::string("1.2.0")},
    {"os_major_version", Value::integer(14)},
    {"cpu_architecture", Value::string("apple_silicon")},
};

ProductTelemetryProperties withShared(ProductTelemetryProperties properties) {
    properties.insert(shared.begin(), shared.end());
    return properties;
}

struct SanitizerCase {
    const char* description;
    std::string name;
    ProductTelemetryProperties properties;
    // Absent when the event is rejected.
    std::optional<ProductTelemetryProperties> kept;
};

void PrintTo(const SanitizerCase& testCase, std::ostream* stream) {
    *stream << testCase.description;
}

class ProductTelemetryEventSanitizerTests : public testing::TestWithParam<SanitizerCase> {};

TEST_P(ProductTelemetryEventSanitizerTests, KeepsOnlyApprovedPropertiesAndRejectsIncompleteEvents) {
    const auto& testCase = GetParam();
    const Instant timestamp{812345678.125};
    const auto sanitized = ProductTelemetryEventSanitizer::sanitize(
        ProductTelemetrySemanticEvent{testCase.name, timestamp, testCase.properties});
    if (!testCase.kept) {
        EXPECT_EQ(sanitized, std::nullopt);
        return;
    }
    ASSERT_TRUE(sanitized);
    EXPECT_EQ(*sanitized, (ProductTelemetrySemanticEvent{testCase.name, timestamp, *testCase.kept}));
}

INSTANTIATE_TEST_SUITE_P(
    Events, ProductTelemetryEventSanitizerTests,
    testing::Values(
        SanitizerCase{"shared properties stay, intel included",
                      "statistics_opened",
                      {{"platform", Value::string("macOS")},
                       {"os_major_version", Value::integer(14)},
                       {"cpu_architecture", Value::string("intel")},
                       {"app_version", Value::string("1.0")}},
                      ProductTelemetryProperties{{"platform", Value::string("macOS")},
                                                 {"os_major_version", Value::integer(14)},
                                                 {"cpu_architecture", Value::string("intel")},
                                                 {"app_version", Value::string("1.0")}}},
        SanitizerCase{"shared values outside their sets are dropped, the event stays",
                      "image_saved",
                      {{"platform", Value::string("macOS ")},
                       {"cpu_architecture", Value::string("arm64")},
                       {"app_version", Value::string(" \n\t\u2028")},
                       {"os_major_version", Value::integer(-1)}},
                      ProductTelemetryProperties{}},
        SanitizerCase{"a padded version keeps its spaces; version zero stays",
                      "image_saved",
                      {{"app_version", Value::string(" 2.0 ")}, {"os_major_version", Value::integer(0)}},
                      ProductTelemetryProperties{{"app_version", Value::string(" 2.0 ")},
                                                 {"os_major_version", Value::integer(0)}}},
        SanitizerCase{"shared keys of the wrong kind are dropped",
                      "share_preview_opened",
                      {{"os_major_version", Value::string("14")},
                       {"platform", Value::boolean(true)},
                       {"app_version", Value::integer(1)}},
                      ProductTelemetryProperties{}},
        SanitizerCase{"properties of no event and booleans are dropped", "share_preview_opened",
                      withShared({{"month", Value::string("2026-09")}, {"first", Value::boolean(false)}}), shared},
        SanitizerCase{"daily first active with zero counts", "daily_first_active",
                      withShared({{"activity_preset_count", Value::integer(0)},
                                  {"lifetime_recording_day_total", Value::integer(0)},
                                  {"action", Value::string("clicked")}}),
                      withShared({{"activity_preset_count", Value::integer(0)},
                                  {"lifetime_recording_day_total", Value::integer(0)}})},
        SanitizerCase{
            "daily first active with a negative count",
            "daily_first_active",
            {{"activity_preset_count", Value::integer(-1)}, {"lifetime_recording_day_total", Value::integer(3)}},
            std::nullopt},
        SanitizerCase{"daily first active with one count only", "daily_first_active",
                      withShared({{"lifetime_recording_day_total", Value::integer(3)}}), std::nullopt},
        SanitizerCase{
            "daily first active with a count given as text",
            "daily_first_active",
            {{"activity_preset_count", Value::string("2")}, {"lifetime_recording_day_total", Value::integer(3)}},
            std::nullopt},
        SanitizerCase{"banner dismissed",
                      "milestone_banner_handled",
                      {{"action", Value::string("dismissed")}, {"activity_preset_count", Value::integer(1)}},
                      ProductTelemetryProperties{{"action", Value::string("dismissed")}}},
        SanitizerCase{"banner action in another letter case", "milestone_banner_handled",
                      withShared({{"action", Value::string("Clicked")}}), std::nullopt},
        SanitizerCase{
            "banner action as an integer", "milestone_banner_handled", {{"action", Value::integer(1)}}, std::nullopt},
        SanitizerCase{"banner without action", "milestone_banner_handled", shared, std::nullopt},
        SanitizerCase{"name in another letter case", "Statistics_Opened", shared, std::nullopt},
        SanitizerCase{"unlisted name", "app_launched", shared, std::nullopt},
        SanitizerCase{"empty name", "", {}, std::nullopt}));

} // namespace
