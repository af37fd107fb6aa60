#include "Core/StoredActivityPreset.h"
#include "Support/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> columnNames(const ModelClass& modelClass) {
    std::vector<std::string> names;
    for (const auto& column : modelClass.columns()) {
        names.push_back(column.name + (column.isUnique ? "!" : "") + (column.isOptional ? "?" : ""));
    }
    return names;
}

TEST(StoredActivityPresetTests, KeepsTheTrackingStartInFiveFields) {
    EXPECT_EQ(columnNames(StoredActivityPreset::modelClass()),
              (std::vector<std::string>{"identifier!", "name", "colorHex", "sortOrder", "trackingStartEra?",
                                        "trackingStartYear", "trackingStartMonth", "trackingStartDay",
                                        "trackingStartIsLeapMonth?"}));
    const Uuid id = *Uuid::fromString("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    StoredActivityPreset preset(id, "Run", "#9B8ED0", 4, CalendarDate::make(42, 6, 8, 78, true));
    EXPECT_EQ(preset.identifier(), "0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
    EXPECT_EQ(preset.trackingStartEra(), 78);
    EXPECT_EQ(preset.trackingStartIsLeapMonth(), true);
    EXPECT_EQ(preset.visibleValue(),
              (VisibleActivityPreset{id, "Run", "#9B8ED0", 4, 4, CalendarDate::make(42, 6, 8, 78, true)}));

    preset.setTrackingStart(gregorianDay(2026, 13, 0));
    EXPECT_EQ(preset.trackingStartEra(), std::nullopt);
    EXPECT_EQ(preset.trackingStartIsLeapMonth(), false);
    EXPECT_EQ(preset.visibleValue()->trackingStart, gregorianDay(2026, 13, 0));
    preset.setTrackingStartIsLeapMonth(std::nullopt);
    EXPECT_EQ(preset.trackingStartCalendarDate(), gregorianDay(2026, 13, 0));

    preset.setIdentifier("0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d");
    EXPECT_EQ(preset.visibleValue()->id, id);
    preset.setIdentifier("Run");
    EXPECT_EQ(preset.visibleValue(), std::nullopt);
}

} // namespace
