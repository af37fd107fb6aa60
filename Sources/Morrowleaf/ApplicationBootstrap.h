#pragma once

#include "Core/ApplicationConfiguration.h"
#include "Runtime/ApplicationRuntime.h"

class ApplicationRootView;

#include <QWidget>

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
// The one window: "main", titled "Quillory", 1360 × 780 and centred, no smaller than the root view allows, with the
// root view over `runtime` as its content (set in `root`). Quit is the platform's ordinary Ctrl+Q; there is no
// command that opens a second window.
std::unique_ptr<QWidget> makeMainWindow(ApplicationRuntime& runtime, ApplicationRootView*& root);

} // namespace ApplicationBootstrap
