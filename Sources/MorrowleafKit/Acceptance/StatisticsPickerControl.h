#pragma once

#include <string>

class ApplicationRuntime;

// Acts on the statistics month picker by the label of one of its controls, through runtime calls and without
// waiting: "Choose year", "Previous year" / "Previous 20 years", "Next year" / "Next 20 years" (the runtime steps by a
// year or a block by the picker's page), "Today", else the first supported year cell and then the first month cell
// whose label (or, for a month, spoken label) equals it. Throws ApplicationAcceptanceError.controlNotFound for a label
// no open picker offers, and the runtime's error for a month it cannot select.
void activateStatisticsPickerControl(const std::string& label, ApplicationRuntime& runtime);
