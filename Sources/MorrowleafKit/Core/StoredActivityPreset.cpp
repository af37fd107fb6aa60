/*
 * Maps a live activity onto its stored row and back. The constructor writes the values into the
 * fields declared in the header, with the identifier as text and the tracking start split into
 * five columns. Reading goes the other way: the columns are joined into a date first, and that
 * date goes into the visible value.
 */
#include "Core/StoredActivityPreset.h"

const ModelClass& StoredActivityPreset::modelClass() {
    // Built once, on the first call, and shared by every object of this class. The fields are
    // listed in the order of their indices, 0 to 8; a new field needs an entry here as well as in
    // Field.
    static const ModelClass description = ModelClass::make<StoredActivityPreset>(
        "StoredActivityPreset", Field::identifier, Field::name, Field::colorHex, Field::sortOrder,
        Field::trackingStartEra, Field::trackingStartYear, Field::trackingStartMonth, Field::trackingStartDay,
        Field::trackingStartIsLeapMonth);
    return description;
}

std::vector<ModelSortDescriptor> StoredActivityPreset::fetchOrder() {
    return {ModelSortDescriptor::ascending(Field::sortOrder), ModelSortDescriptor::ascending(Field::identifier)};
}

StoredActivityPreset::StoredActivityPreset(const Uuid& identifier, std::string name, std::string colorHex,
                                           std::int64_t sortOrder, const CalendarDate& trackingStart)
    : ModelObject(modelClass()) {
    setValue(Field::identifier, identifier.uuidString());
    setValue(Field::name, std::move(name));
    setValue(Field::colorHex, std::move(colorHex));
    setValue(Field::sortOrder, sortOrder);
    // Shares the setter, so new and changed rows store the date alike.
    setTrackingStart(trackingStart);
}

void StoredActivityPreset::setTrackingStart(const CalendarDate& date) {
    setValue(Field::trackingStartEra, date.era);
    setValue(Field::trackingStartYear, date.year);
    setValue(Field::trackingStartMonth, date.month);
    setValue(Field::trackingStartDay, date.day);
    setValue(Field::trackingStartIsLeapMonth, date.isLeapMonth);
}

CalendarDate StoredActivityPreset::trackingStartCalendarDate() const {
    return ActivityPresetValue::trackingStartCalendarDate(trackingStartEra(), trackingStartYear(), trackingStartMonth(),
                                                          trackingStartDay(), trackingStartIsLeapMonth());
}

std::optional<VisibleActivityPreset> StoredActivityPreset::visibleValue() const {
    return ActivityPresetValue::visibleValue(identifier(), name(), colorHex(), sortOrder(),
                                             trackingStartCalendarDate());
}
