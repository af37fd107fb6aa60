#include "Acceptance/AcceptanceLaunchRequest.h"

#include <nlohmann/json.hpp>

namespace {

std::vector<std::string> decodedControlLabels(const ProcessEnvironment& environment) {
    const auto found = environment.find(AcceptanceProcessEnvironment::controlLabels);
    if (found == environment.end()) {
        return {};
    }
    try {
        return nlohmann::json::parse(found->second).get<std::vector<std::string>>();
    } catch (const std::exception&) {
        return {};
    }
}

std::vector<ApplicationAcceptanceInteraction> decodedInteractions(const ProcessEnvironment& environment) {
    const auto found = environment.find(AcceptanceProcessEnvironment::interactions);
    if (found == environment.end()) {
        return {};
    }
    try {
        return ApplicationAcceptanceInteraction::script(found->second);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

std::optional<AcceptanceLaunchRequest> AcceptanceLaunchRequest::fromEnvironment(const ProcessEnvironment& environment) {
    const auto report = environment.find(AcceptanceProcessEnvironment::reportName);
    if (report == environment.end()) {
        return std::nullopt;
    }
    return AcceptanceLaunchRequest{decodedControlLabels(environment), decodedInteractions(environment), report->second};
}
