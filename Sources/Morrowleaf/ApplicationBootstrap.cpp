#include "ApplicationBootstrap.h"

#include "Views/Sharing/PNGSavePanel.h"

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
    // Only the save panel: the telemetry dependencies stay empty, as nothing in the program supplies them.
    ApplicationRuntime::Dependencies dependencies;
    dependencies.shareImageDestination = &PNGSavePanel::choose;
    return std::make_unique<ApplicationRuntime>(std::move(configuration), nullptr, septemberScreenshot,
                                                std::move(dependencies));
}
