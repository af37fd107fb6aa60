#pragma once

#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Core/ApplicationConfiguration.h"

#include <optional>
#include <string>
#include <vector>

// What a process started for an acceptance run is asked to do, as its environment says: the report's name, the
// control labels to activate and the script to perform. Decided afresh from the environment at each call.
struct AcceptanceLaunchRequest {
    std::vector<std::string> controlLabels;
    std::vector<ApplicationAcceptanceInteraction> interactions;
    // Taken as it stands; checked only when the report is written.
    std::string reportName;

    // Control labels or interactions (or both) to perform.
    bool hasScript() const { return !controlLabels.empty() || !interactions.empty(); }

    // Absent without the report variable, whatever it holds (the empty text starts a run too). A list variable that
    // is absent, or whose value does not decode as a whole, gives the empty list, silently.
    static std::optional<AcceptanceLaunchRequest> fromEnvironment(const ProcessEnvironment& environment);

    bool operator==(const AcceptanceLaunchRequest&) const = default;
};
