#pragma once

#include <string>
#include <vector>

class ApplicationRuntime;

// The texts the interface must show in the runtime's current state before a run may measure and report: the titles,
// fixed controls and state-given names of the one layer or page in front. The first rule that applies gives the whole
// list; the order of the rules is not the stacking order of the layers. Reads state only.
std::vector<std::string> requiredVisibleTexts(const ApplicationRuntime& runtime);
