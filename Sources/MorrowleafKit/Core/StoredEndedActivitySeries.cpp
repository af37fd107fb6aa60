#include "Core/StoredEndedActivitySeries.h"

const ModelClass& StoredEndedActivitySeries::modelClass() {
    static const ModelClass description = ModelClass::make<StoredEndedActivitySeries>(
        "StoredEndedActivitySeries", Field::identifier, Field::name, Field::colorHex, Field::sortOrder,
        Field::frozenOrder, Field::trackingStartValue, Field::trackingEndValue);
    return description;
}

std::vector<ModelSortDescriptor> StoredEndedActivitySeries::fetchOrder() {
    return {ModelSortDescriptor::ascending(Field::sortOrder), ModelSortDescriptor::ascending(Field::identifier)};
}

StoredEndedActivitySeries::StoredEndedActivitySeries(const VisibleActivityPreset& preset,
                                                     const CalendarDate& trackingEnd)
    : ModelObject(modelClass()) {
    setValue(Field::identifier, preset.id.uuidString());
    setValue(Field::name, preset.name);
    setValue(Field::colorHex, preset.colorHex);
    setValue(Field::sortOrder, preset.historicalOrder);
    setValue(Field::frozenOrder, preset.order);
    setValue(Field::trackingStartValue, preset.trackingStart.persistenceValue());
    setValue(Field::trackingEndValue, trackingEnd.persistenceValue());
}

std::optional<ActivitySeriesTrackingDates> StoredEndedActivitySeries::trackingDates() const {
    return EndedActivitySeriesValue::trackingDates(trackingStartValue(), trackingEndValue());
}

std::optional<VisibleEndedActivitySeries> StoredEndedActivitySeries::visibleValue() const {
    return EndedActivitySeriesValue::visibleValue(identifier(), name(), colorHex(), sortOrder(), frozenOrder(),
                                                  trackingStartValue(), trackingEndValue());
}
