#include "Acceptance/StatisticsPickerControl.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Runtime/ApplicationRuntime.h"

void activateStatisticsPickerControl(const std::string& label, ApplicationRuntime& runtime) {
    if (label == AccessibilityLabels::chooseYear) {
        runtime.showStatisticsPickerYears();
        return;
    }
    if (label == AccessibilityLabels::previousYear || label == AccessibilityLabels::previousYearBlock) {
        runtime.moveStatisticsPicker(-1);
        return;
    }
    if (label == AccessibilityLabels::nextYear || label == AccessibilityLabels::nextYearBlock) {
        runtime.moveStatisticsPicker(1);
        return;
    }
    if (label == AccessibilityLabels::today) {
        runtime.selectTodayInStatisticsPicker();
        return;
    }
    const auto picker = runtime.statisticsPicker();
    if (!picker) {
        throw ApplicationAcceptanceError::controlNotFound(label);
    }
    for (const auto& year : picker->yearChoices) {
        if (year.label == label && year.isSupported) {
            runtime.selectStatisticsPickerYear(year.year);
            return;
        }
    }
    for (const auto& month : picker->monthChoices) {
        if (month.label == label || month.accessibilityLabel == label) {
            runtime.selectStatisticsPickerMonth(month.month);
            return;
        }
    }
    throw ApplicationAcceptanceError::controlNotFound(label);
}
