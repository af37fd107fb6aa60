#pragma once

#include "Core/ApplicationConfiguration.h"
#include "Runtime/ApplicationRuntime.h"

#include <memory>
#include <string>
#include <vector>

// Builds what a run starts with: the configuration (from the file the acceptance variable names, else from the
// system), the screenshot flag, and the one runtime with the program's dependencies.
namespace ApplicationBootstrap {

inline constexpr std::string_view screenshotArgument = "--screenshot-september";
inline constexpr std::string_view failurePrefix = "Unable to start Quillory: ";

// True when one argument, the program path included, is exactly "--screenshot-september".
bool isScreenshotRequested(const std::vector<std::string>& arguments);
// Whether the acceptance run's variables are set.
bool isAcceptanceRun(const ProcessEnvironment& environment);

// The errors of the configuration and of the store pass through.
ApplicationConfiguration makeConfiguration(const ProcessEnvironment& environment);
std::unique_ptr<ApplicationRuntime> makeRuntime(ApplicationConfiguration configuration, bool septemberScreenshot);

} // namespace ApplicationBootstrap
