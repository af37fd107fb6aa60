#include <QCoreApplication>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unistd.h>

#if __has_include(<QGuiApplication>)
#include <QGuiApplication>
#endif
#if __has_include(<QApplication>)
#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>
#endif

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// What the headless platform plugin says of itself, and no code of ours can avoid: it has no window manager to
// pass a window's size limits to or raise a window with ("This plugin does not support propagateSizeHints()",
// "... raise()").
bool isFromTheHeadlessPlatform(const QString& message) {
    return message.startsWith(QLatin1String("This plugin does not support ")) && message.endsWith(QLatin1String("()"));
}

// A Qt warning is a fault of the code that provoked it: it fails the running test (or the run, outside one).
void failOnQtWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    qtDefaultHandler(type, context, message);
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !isFromTheHeadlessPlatform(message)) {
        ADD_FAILURE() << "Qt " << (type == QtWarningMsg ? "warning" : "critical message") << " ("
                      << (context.category != nullptr ? context.category : "default") << "): " << message.toStdString();
    }
}

} // namespace

// Every runner sees the same locale, time zone and (headless) display, whatever the machine says.
int main(int argc, char** argv) {
#ifdef MORROWLEAF_TEST_SCREEN_CONFIGURATION
    // Windows as large as the program's, and full screen, need a large screen: offscreen at 1920 × 1080 always.
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" MORROWLEAF_TEST_SCREEN_CONFIGURATION, 1);
#else
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    }
#endif
    setenv("TZ", "America/New_York", 1);
    // Qt wants a private runtime folder; a machine without a session has none.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string folder = "/tmp/morrowleaf-tests-runtime-" + std::to_string(getuid());
        mkdir(folder.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));

    qtDefaultHandler = qInstallMessageHandler(failOnQtWarning);
    MORROWLEAF_TEST_APPLICATION application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
#if __has_include(<QApplication>)
    // Windows a test left go before the application, as the program's go before its own: one kept a moment after it
    // closed (the save panel) would otherwise outlive it, and the threads it runs with it.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
        QList<QPointer<QWidget>> left;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->parentWidget() == nullptr) {
                left.push_back(window);
            }
        }
        for (const QPointer<QWidget>& window : left) {
            delete window.data();
        }
    }
#endif
    return result;
}
