#include "Acceptance/StatisticsPickerControl.h"

#include "Acceptance/ApplicationAcceptanceError.h"
#include "Runtime/ApplicationRuntime.h"

void activateStatisticsPickerControl(const std::string& label, ApplicationRuntime& runtime) {
    if (label == "Choose year") {
        runtime.showStatisticsPickerYears();
        return;
    }
    if (label == "Previous year" || label == "Previous 20 years") {
        runtime.moveStatisticsPicker(-1);
        return;
    }
    if (label == "Next year" || label == "Next 20 years") {
        runtime.moveStatisticsPicker(1);
        return;
    }
    if (label == "Today") {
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
