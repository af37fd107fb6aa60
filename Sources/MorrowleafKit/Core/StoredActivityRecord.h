#pragma once

#include "Core/ActivityRecord.h"
#include "Core/CalendarDate.h"
#include "Platform/ModelStore.h"
#include "Platform/Uuid.h"

#include <cstdint>
#include <optional>
#include <string>

// One record (an activity done on a day) as a row of the store, unique by its record key. It names its activity
// by identifier text only, so it outlives the activity's deletion and then belongs to the ended series.
class StoredActivityRecord final : public ModelObject {
public:
    struct Field {
        static constexpr ModelField<std::string> recordKey{0, "recordKey", ModelAttribute::unique};
        static constexpr ModelField<std::string> activitySeriesIdentifier{1, "activitySeriesIdentifier"};
        static constexpr ModelField<std::optional<std::int64_t>> dateEra{2, "dateEra"};
        static constexpr ModelField<std::int64_t> dateYear{3, "dateYear"};
        static constexpr ModelField<std::int64_t> dateMonth{4, "dateMonth"};
        static constexpr ModelField<std::int64_t> dateDay{5, "dateDay"};
        static constexpr ModelField<bool> dateIsLeapMonth{6, "dateIsLeapMonth"};
        static constexpr ModelField<std::string> completionLevelRawValue{7, "completionLevelRawValue"};
    };
    static const ModelClass& modelClass();
    // The store's order of records: record key in file-browser order.
    static std::vector<ModelSortDescriptor> fetchOrder();

    StoredActivityRecord(const Uuid& activitySeriesID, const CalendarDate& date, CompletionLevel completionLevel);

    // The activity's upper-case UUID text, ":" and the date text.
    static std::string key(const Uuid& activitySeriesID, const CalendarDate& date) {
        return ActivityRecordValue::key(activitySeriesID, date);
    }

    std::string recordKey() const { return value(Field::recordKey); }
    void setRecordKey(std::string recordKey) { setValue(Field::recordKey, std::move(recordKey)); }
    std::string activitySeriesIdentifier() const { return value(Field::activitySeriesIdentifier); }
    void setActivitySeriesIdentifier(std::string identifier) {
        setValue(Field::activitySeriesIdentifier, std::move(identifier));
    }
    std::optional<std::int64_t> dateEra() const { return value(Field::dateEra); }
    void setDateEra(std::optional<std::int64_t> era) { setValue(Field::dateEra, era); }
    std::int64_t dateYear() const { return value(Field::dateYear); }
    void setDateYear(std::int64_t year) { setValue(Field::dateYear, year); }
    std::int64_t dateMonth() const { return value(Field::dateMonth); }
    void setDateMonth(std::int64_t month) { setValue(Field::dateMonth, month); }
    std::int64_t dateDay() const { return value(Field::dateDay); }
    void setDateDay(std::int64_t day) { setValue(Field::dateDay, day); }
    bool dateIsLeapMonth() const { return value(Field::dateIsLeapMonth); }
    void setDateIsLeapMonth(bool isLeapMonth) { setValue(Field::dateIsLeapMonth, isLeapMonth); }
    std::string completionLevelRawValue() const { return value(Field::completionLevelRawValue); }
    void setCompletionLevelRawValue(std::string rawValue) {
        setValue(Field::completionLevelRawValue, std::move(rawValue));
    }

    CalendarDate calendarDate() const;
    // Rewrites the day and, when the identifier text is a UUID, the key to match it.
    void setCalendarDate(const CalendarDate& date);
    // Absent when the identifier is no UUID text or the level text is neither "partial" nor "complete".
    std::optional<VisibleActivityRecord> visibleValue() const;
    // The same of a saved row read without an object.
    static std::optional<VisibleActivityRecord> visibleValue(const ModelRow& row);

private:
    friend class ::ModelClass;
    StoredActivityRecord() : ModelObject(modelClass()) {}
};
