#include <QCoreApplication>
#include <cstdlib>
#include <gtest/gtest.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#if __has_include(<QGuiApplication>)
#include <QGuiApplication>
#endif
#if __has_include(<QApplication>)
#include <QApplication>
#endif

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
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone("America/New_York"));

    MORROWLEAF_TEST_APPLICATION application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
