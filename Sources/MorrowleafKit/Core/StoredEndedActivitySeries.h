#pragma once

#include "Core/ActivityPreset.h"
#include "Core/ActivitySeriesHistory.h"
#include "Core/CalendarDate.h"
#include "Platform/ModelStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A deleted activity as a row of the store, frozen at deletion; its two days are kept as date texts.
class StoredEndedActivitySeries final : public ModelObject {
public:
    struct Field {
        static constexpr ModelField<std::string> identifier{0, "identifier", ModelAttribute::unique};
        static constexpr ModelField<std::string> name{1, "name"};
        static constexpr ModelField<std::string> colorHex{2, "colorHex"};
        static constexpr ModelField<std::int64_t> sortOrder{3, "sortOrder"};
        static constexpr ModelField<std::int64_t> frozenOrder{4, "frozenOrder"};
        static constexpr ModelField<std::string> trackingStartValue{5, "trackingStartValue"};
        static constexpr ModelField<std::string> trackingEndValue{6, "trackingEndValue"};
    };
    static const ModelClass& modelClass();
    // The store's order of ended series: ascending sort order, then identifier in file-browser order.
    static std::vector<ModelSortDescriptor> fetchOrder();

    // The preset's `order` becomes the frozen position and its `historicalOrder` the sort order.
    StoredEndedActivitySeries(const VisibleActivityPreset& preset, const CalendarDate& trackingEnd);

    std::string identifier() const { return value(Field::identifier); }
    void setIdentifier(std::string identifier) { setValue(Field::identifier, std::move(identifier)); }
    std::string name() const { return value(Field::name); }
    void setName(std::string name) { setValue(Field::name, std::move(name)); }
    std::string colorHex() const { return value(Field::colorHex); }
    void setColorHex(std::string colorHex) { setValue(Field::colorHex, std::move(colorHex)); }
    std::int64_t sortOrder() const { return value(Field::sortOrder); }
    void setSortOrder(std::int64_t sortOrder) { setValue(Field::sortOrder, sortOrder); }
    std::int64_t frozenOrder() const { return value(Field::frozenOrder); }
    void setFrozenOrder(std::int64_t frozenOrder) { setValue(Field::frozenOrder, frozenOrder); }
    std::string trackingStartValue() const { return value(Field::trackingStartValue); }
    void setTrackingStartValue(std::string text) { setValue(Field::trackingStartValue, std::move(text)); }
    std::string trackingEndValue() const { return value(Field::trackingEndValue); }
    void setTrackingEndValue(std::string text) { setValue(Field::trackingEndValue, std::move(text)); }

    // Both days, or absent when either text does not parse.
    std::optional<ActivitySeriesTrackingDates> trackingDates() const;
    // Absent when the identifier is no UUID text or either day does not parse.
    std::optional<VisibleEndedActivitySeries> visibleValue() const;

private:
    friend class ::ModelClass;
    StoredEndedActivitySeries() : ModelObject(modelClass()) {}
};
