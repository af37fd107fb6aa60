// Not a Google Benchmark: opens the month image preview through the runtime's share action eight times in a row on
// the ten-year store, waiting each time for the picture and closing the preview again, and prints the resident
// memory after each and the peak. Goal: after the eighth, within 15 MB of what it was after the first.

#include "Runtime/ApplicationRuntime.h"
#include "Support/TenYearsOfRecords.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <variant>

namespace {

// A field of /proc/self/status in kilobytes, 0 when unknown.
long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::atol(line.c_str() + field.size() + 1);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    QTemporaryDir folder;
    const auto configuration = TenYearsOfRecords::configuration("gregorian", folder.path().toStdString());
    const auto workload = TenYearsOfRecords::make(configuration.calendar());
    workload.writeStore(configuration);
    const Instant now = workload.todayNoon(configuration.calendar());
    ApplicationRuntime runtime(configuration, [now] { return now; });

    constexpr int previews = 8;
    long first = 0;
    long last = 0;
    for (int preview = 1; preview <= previews; ++preview) {
        QEventLoop loop;
        const auto connection = QObject::connect(&runtime, &ApplicationRuntime::sharePreviewStateChanged, [&] {
            if (!std::holds_alternative<SharePreview::Preparing>(runtime.sharePreview().state())) {
                loop.quit();
            }
        });
        runtime.beginShareImagePreview(false);
        loop.exec();
        QObject::disconnect(connection);
        if (!std::holds_alternative<SharePreview::Ready>(runtime.sharePreview().state())) {
            std::fprintf(stderr, "Preview %d shows no picture\n", preview);
            return 1;
        }
        runtime.dismissShareImagePreview();
        QCoreApplication::processEvents();
        last = statusKilobytes("VmRSS");
        first = preview == 1 ? last : first;
        std::printf("Preview %d: resident %ld kB\n", preview, last);
    }
    std::printf("Peak resident %ld kB; after the last preview %+.1f MB against the first (goal: at most 15)\n",
                statusKilobytes("VmHWM"), static_cast<double>(last - first) / 1024);
    return 0;
}
