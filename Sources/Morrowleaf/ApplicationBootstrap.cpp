#include "ApplicationBootstrap.h"

#include "QuitShortcut.h"
#include "WindowScreenFit.h"

#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QApplication>
#include <QSize>
#include <QThreadPool>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int defaultWidth = 1360;
constexpr int defaultHeight = 780;

} // namespace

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

std::unique_ptr<QWidget> ApplicationBootstrap::makeMainWindow(ApplicationRuntime& runtime, ApplicationRootView*& root) {
    // Qt splits the window's translucent fills over its global pool and waits for the parts. The window's fills are
    // small: waking one helper costs less than waking a thread per core, and nothing of ours runs on that pool.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    auto window = std::make_unique<QWidget>();
    window->setObjectName(QString::fromUtf8(AccessibilityIdentifiers::mainWindow));
    window->setWindowTitle(QStringLiteral("Quillory"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    root = new ApplicationRootView(runtime, window.get());
    layout->addWidget(root);

    // Ctrl+Q from any of the program's windows; not a shortcut of Qt's, which would come ahead of a reader's keys.
    auto* quit = new QuitShortcut(window.get());
    QObject::connect(quit, &QuitShortcut::activated, qApp, &QApplication::quit);

    WindowScreenFit::place(*window, QSize(defaultWidth, defaultHeight));
    return window;
}
