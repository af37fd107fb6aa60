#include "MorrowleafApp.h"

#include "ApplicationBootstrap.h"
#include "FirstFrameProbe.h"
#include "MorrowleafApplicationDelegate.h"
#include "SessionEnd.h"
#include "SingleInstanceHandOver.h"

#include "Acceptance/Run/AcceptanceProcessReporter.h"
#include "Accessibility/AccessibilityWindowRegistry.h"
#include "Platform/FileContents.h"
#include "Platform/ModelStore.h"
#include "Platform/ModelStoreError.h"
#include "Platform/Task.h"
#include "Views/Root/ApplicationRootView.h"
#include "Views/Root/PrimaryShell.h"
#include "Views/Style/SystemFont.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QKeySequence>
#include <QLocale>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

int failStart(const std::exception& error) {
    // The store met busy after its opening (a first read of the start's): said as the opening says it.
    const auto* store = dynamic_cast<const ModelStoreError*>(&error);
    if (store != nullptr && store->errorCase() == ModelStoreError::Case::lockedElsewhere) {
        const std::string& detail = store->sqliteDetail();
        std::string what = store->message();
        if (!detail.empty() && what.ends_with(": " + detail)) {
            what.resize(what.size() - detail.size() - 2);
        }
        return failStart(ModelContainer::keptBusyAtTheStart(*store, what));
    }
    std::fprintf(stderr, "%s%s\n", ApplicationBootstrap::failurePrefix.data(), error.what());
    return 1;
}

} // namespace

int MorrowleafApp::main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    // Every window (the main one, dialogs, the save panel) shows the program's icon, and Qt's own widgets set
    // their text in the system font's stand-in.
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Morrowleaf/ApplicationIcon.png")));
    QApplication::setFont(systemFont(13));
    // Platform text in English for this process: no translators, the default locale en_US.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AccessibilityWindowRegistry::instance();
    // From here on a logout, a shutdown or a lost display ends the program as Ctrl+Q does.
    SessionEnd sessionEnd;
    QObject::connect(&sessionEnd, &SessionEnd::quitRequested, qApp, &QApplication::quit);

    const ProcessEnvironment environment = ApplicationConfiguration::currentProcessEnvironment();
    ApplicationConfiguration configuration;
    try {
        configuration = ApplicationBootstrap::makeConfiguration(environment);
        // Refused before anything opens it, the hand-over's lock included: a device, a FIFO or a socket is no store;
        // and before the lock makes a missing file, which would take the place of the one a -journal left there
        // belongs to.
        ModelContainer::checkFileKind(configuration.storeURL);
        ModelContainer::checkPlace(configuration.storeURL);
    } catch (const std::exception& error) {
        return failStart(error);
    }
    const bool screenshot = ApplicationBootstrap::isScreenshotRequested(arguments);

    MorrowleafApplicationDelegate delegate;
    const AcceptanceApplicationDelegate::Registration delegateRegistration(delegate);
    // Screenshot mode works on a copy in memory, and an acceptance or probe run must be this very process: none of
    // them hands over to a running instance, nor takes the store from a later launch. The hand-over outlives the
    // runtime: it holds the store's lock until the store is closed.
    std::unique_ptr<SingleInstanceHandOver> handOver;
    if (!screenshot && !ApplicationBootstrap::isAcceptanceRun(environment) && !FirstFrameProbe::isRequested()) {
        handOver = std::make_unique<SingleInstanceHandOver>(configuration.storeURL);
        SingleInstanceHandOver::Outcome outcome{};
        try {
            outcome = handOver->handOverOrListen([&delegate] { delegate.applicationShouldHandleReopen(false); });
        } catch (const std::exception& error) {
            return failStart(error);
        }
        switch (outcome) {
        case SingleInstanceHandOver::Outcome::handedOver:
            return 0;
        case SingleInstanceHandOver::Outcome::storeOpenElsewhere:
            return 1;
        case SingleInstanceHandOver::Outcome::startHere:
            break;
        }
    }

    std::unique_ptr<ApplicationRuntime> runtime;
    try {
        runtime = ApplicationBootstrap::makeRuntime(std::move(configuration), screenshot);
    } catch (const std::exception& error) {
        return failStart(error);
    }

    ApplicationRootView* root = nullptr;
    std::unique_ptr<QWidget> window = ApplicationBootstrap::makeMainWindow(*runtime, root);
    // The acceptance run starts when the window first appears; showing it again later starts none.
    root->setFirstAppearanceHandler([&runtime, started = false]() mutable {
        if (!started) {
            started = true;
            AcceptanceProcessReporter::completeLaunchIfRequested(*runtime);
        }
    });
    if (FirstFrameProbe::isRequested()) {
        const char* file = std::getenv(FirstFrameProbe::screenshotVariable);
        // Written as every file of the program is: whole or not at all, and never over the open store's files.
        new FirstFrameProbe(root->primaryShell(), window.get(), QString::fromLocal8Bit(file != nullptr ? file : ""),
                            [](const QString& path, const QByteArray& bytes) {
                                FileContents::replace(
                                    QFile::encodeName(path).toStdString(),
                                    std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
                            });
    }
    window->show();
    delegate.applicationDidFinishLaunching();

    sessionEnd.setEventLoopRunning(true);
    const int status = QApplication::exec();
    sessionEnd.setEventLoopRunning(false);
    // Rendering work may still hold the runtime's preview: let it end before the objects it reports to.
    backgroundWorkers().waitForDone();
    window.reset();
    runtime.reset();
    return status;
}
