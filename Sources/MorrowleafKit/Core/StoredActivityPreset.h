#pragma once

#include "Core/ActivityPreset.h"
#include "Core/CalendarDate.h"
#include "Platform/ModelStore.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One live activity as a row of the store. The tracking start is kept as five fields; the era and the
// leap flag may be missing in rows of older stores (the calendar backfill fills them in).
class StoredActivityPreset final : public ModelObject {
public:
    struct Field {
        static constexpr ModelField<std::string> identifier{0, "identifier", ModelAttribute::unique};
        static constexpr ModelField<std::string> name{1, "name"};
        static constexpr ModelField<std::string> colorHex{2, "colorHex"};
        static constexpr ModelField<std::int64_t> sortOrder{3, "sortOrder"};
        static constexpr ModelField<std::optional<std::int64_t>> trackingStartEra{4, "trackingStartEra"};
        static constexpr ModelField<std::int64_t> trackingStartYear{5, "trackingStartYear"};
        static constexpr ModelField<std::int64_t> trackingStartMonth{6, "trackingStartMonth"};
        static constexpr ModelField<std::int64_t> trackingStartDay{7, "trackingStartDay"};
        static constexpr ModelField<std::optional<bool>> trackingStartIsLeapMonth{8, "trackingStartIsLeapMonth"};
    };
    static const ModelClass& modelClass();
    // The store's order of presets: ascending sort order, then identifier in file-browser order.
    static std::vector<ModelSortDescriptor> fetchOrder();

    // Takes the values as given; callers pass normalised, validated ones.
    StoredActivityPreset(const Uuid& identifier, std::string name, std::string colorHex, std::int64_t sortOrder,
                         const CalendarDate& trackingStart);

    std::string identifier() const { return value(Field::identifier); }
    void setIdentifier(std::string identifier) { setValue(Field::identifier, std::move(identifier)); }
    std::string name() const { return value(Field::name); }
    void setName(std::string name) { setValue(Field::name, std::move(name)); }
    std::string colorHex() const { return value(Field::colorHex); }
    void setColorHex(std::string colorHex) { setValue(Field::colorHex, std::move(colorHex)); }
    std::int64_t sortOrder() const { return value(Field::sortOrder); }
    void setSortOrder(std::int64_t sortOrder) { setValue(Field::sortOrder, sortOrder); }
    std::optional<std::int64_t> trackingStartEra() const { return value(Field::trackingStartEra); }
    void setTrackingStartEra(std::optional<std::int64_t> era) { setValue(Field::trackingStartEra, era); }
    std::int64_t trackingStartYear() const { return value(Field::trackingStartYear); }
    void setTrackingStartYear(std::int64_t year) { setValue(Field::trackingStartYear, year); }
    std::int64_t trackingStartMonth() const { return value(Field::trackingStartMonth); }
    void setTrackingStartMonth(std::int64_t month) { setValue(Field::trackingStartMonth, month); }
    std::int64_t trackingStartDay() const { return value(Field::trackingStartDay); }
    void setTrackingStartDay(std::int64_t day) { setValue(Field::trackingStartDay, day); }
    std::optional<bool> trackingStartIsLeapMonth() const { return value(Field::trackingStartIsLeapMonth); }
    void setTrackingStartIsLeapMonth(std::optional<bool> isLeapMonth) {
        setValue(Field::trackingStartIsLeapMonth, isLeapMonth);
    }

    // Rewrites all five fields; the leap flag is always present afterwards.
    void setTrackingStart(const CalendarDate& date);
    // An absent leap flag reads as false.
    CalendarDate trackingStartCalendarDate() const;
    // Absent when the identifier is no UUID text.
    std::optional<VisibleActivityPreset> visibleValue() const;

private:
    friend class ::ModelClass;
    StoredActivityPreset() : ModelObject(modelClass()) {}
};
