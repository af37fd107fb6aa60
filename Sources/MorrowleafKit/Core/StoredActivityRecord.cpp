/*
 * Maps one activity's record for one day onto its stored row and back. The key is derived from the
 * activity and the date, so whatever changes either must keep it in step. Visible values come from
 * a live object or straight from a saved row, and both paths go through the same conversion
 * helpers.
 */
#include "Core/StoredActivityRecord.h"

const ModelClass& StoredActivityRecord::modelClass() {
    // The fields follow their indices, 0 to 7, and the description is built once, on the first
    // call.
    static const ModelClass description = ModelClass::make<StoredActivityRecord>(
        "StoredActivityRecord", Field::recordKey, Field::activitySeriesIdentifier, Field::dateEra, Field::dateYear,
        Field::dateMonth, Field::dateDay, Field::dateIsLeapMonth, Field::completionLevelRawValue);
    return description;
}

std::vector<ModelSortDescriptor> StoredActivityRecord::fetchOrder() {
    return {ModelSortDescriptor::ascending(Field::recordKey)};
}

StoredActivityRecord::StoredActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date,
                                           CompletionLevel completionLevel)
    : ModelObject(modelClass()) {
    // The key column is unique, so an activity has one row per day.
    setValue(Field::recordKey, key(activitySeriesID, date));
    setValue(Field::activitySeriesIdentifier, activitySeriesID.uuidString());
    setValue(Field::dateEra, date.era);
    setValue(Field::dateYear, date.year);
    setValue(Field::dateMonth, date.month);
    setValue(Field::dateDay, date.day);
    setValue(Field::dateIsLeapMonth, date.isLeapMonth);
    // The level is kept as text, which visibleValue has to turn back into a level.
    setValue(Field::completionLevelRawValue, std::string(::rawValue(completionLevel)));
}

CalendarDate StoredActivityRecord::calendarDate() const {
    return ActivityRecordValue::calendarDate(dateEra(), dateYear(), dateMonth(), dateDay(), dateIsLeapMonth());
}

void StoredActivityRecord::setCalendarDate(const CalendarDate& date) {
    setValue(Field::dateEra, date.era);
    setValue(Field::dateYear, date.year);
    setValue(Field::dateMonth, date.month);
    setValue(Field::dateDay, date.day);
    setValue(Field::dateIsLeapMonth, date.isLeapMonth);
    // The key contains the date, so it is rebuilt from the new one; when no key can be made, the
    // previous key stays.
    if (auto newKey = ActivityRecordValue::key(activitySeriesIdentifier(), date)) {
        setValue(Field::recordKey, std::move(*newKey));
    }
}

std::optional<VisibleActivityRecord> StoredActivityRecord::visibleValue() const {
    return ActivityRecordValue::visibleValue(activitySeriesIdentifier(), calendarDate(), completionLevelRawValue());
}

// Reads the same columns as the object's version without creating an object; a change to how one
// reads a record belongs in both.
std::optional<VisibleActivityRecord> StoredActivityRecord::visibleValue(const ModelRow& row) {
    return ActivityRecordValue::visibleValue(
        row.text(Field::activitySeriesIdentifier),
        ActivityRecordValue::calendarDate(row.integer(Field::dateEra), row.integer(Field::dateYear),
                                          row.integer(Field::dateMonth), row.integer(Field::dateDay),
                                          row.boolean(Field::dateIsLeapMonth)),
        row.text(Field::completionLevelRawValue));
}
