#include "ApplicationBootstrap.h"

#include <algorithm>

bool ApplicationBootstrap::isScreenshotRequested(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin(), arguments.end(),
                       [](const std::string& argument) { return argument == screenshotArgument; });
}

bool ApplicationBootstrap::isAcceptanceRun(const ProcessEnvironment& environment) {
    return environment.contains(AcceptanceProcessEnvironment::configurationPath) ||
           environment.contains(AcceptanceProcessEnvironment::reportName);
}

ApplicationConfiguration ApplicationBootstrap::makeConfiguration(const ProcessEnvironment& environment) {
    return ApplicationConfiguration::processConfiguration(environment);
}

std::unique_ptr<ApplicationRuntime> ApplicationBootstrap::makeRuntime(ApplicationConfiguration configuration,
                                                                      bool septemberScreenshot) {
    // The telemetry dependencies stay empty: nothing in the program supplies them.
    return std::make_unique<ApplicationRuntime>(std::move(configuration), nullptr, septemberScreenshot);
}
