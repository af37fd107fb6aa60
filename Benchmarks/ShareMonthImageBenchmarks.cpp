// The month image: rendering a full month against encoding the very image it painted, at the same
// compression level, in the same run. The painting should cost less than half the encoding, so that a
// render stays within 1.5 times an encode.

#include "Platform/Task.h"
#include "Presentation/Sharing/ShareMonthImageRenderer.h"
#include "Presentation/Shell/CalendarHomeTypography.h"
#include "Support/RatioReporter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

// September 2026 with every day of the month recorded, a day with overflow, a full legend with Chinese
// names, an identity line and an icon: the most the picture ever draws.
VisibleShareMonth fullMonth() {
    const char* const weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    struct Activity {
        std::string name;
        std::string color;
        bool ended;
    };
    const std::vector<Activity> activities = {
        {"Reading", "#6C5CE7", false},   {"晨跑 Morning run", "#00B894", false}, {"Piano practice", "#E17055", false},
        {"冥想", "#0984E3", false},      {"Journaling", "#FDCB6E", false},       {"Old habit", "#B2BEC3", true},
        {"Stretching", "#E84393", false}};
    // Runs parallel to activities: one index gives the same id to a day's line and to its legend
    // entry, so the two lists must keep one order.
    std::vector<Uuid> ids;
    for (std::size_t index = 0; index < activities.size(); ++index) {
        ids.push_back(Uuid::random());
    }

    VisibleShareMonth month;
    month.yearMonth = YearMonth{std::nullopt, 2026, 9, false};
    month.monthTitle = "Sep 2026";
    month.identityLine = "128 days recorded · 坚持不懈的小英雄";
    month.weekdayLabels = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    month.weekdayAccessibilityLabels.assign(std::begin(weekdays), std::end(weekdays));
    for (std::size_t index = 0; index < 42; ++index) {
        const int offset = static_cast<int>(index) - 2; // the grid starts on Sunday, August 30
        VisibleShareDay day;
        const bool inMonth = offset >= 0 && offset < 30;
        // Cells 0 and 1 have offsets -2 and -1 and become 31 - 2 + 1 = 30 and 31 August. Cell 2 is
        // 1 September, cell 31 is the 30th, and cell 32, at offset 30, becomes 30 - 29 = 1
        // October.
        const int dayNumber = inMonth ? offset + 1 : (offset < 0 ? 31 + offset + 1 : offset - 29);
        day.date = CalendarDate::make(2026, inMonth ? 9 : (offset < 0 ? 8 : 10), dayNumber);
        day.dayLabel = std::to_string(dayNumber);
        day.annotation = {"初一", "农历初一", CalendarAnnotationKind::lunarDate};
        day.accessibilityLabel = std::string(weekdays[index % 7]) + ", day " + day.dayLabel;
        day.isInSelectedMonth = inMonth;
        if (inMonth) {
            // The 15th, at offset 14, gets nine lines; the other days of the month cycle through
            // one to six, so the 1st has one and the 6th has six.
            const int lines = offset == 14 ? 9 : 1 + offset % 6;
            for (int line = 0; line < lines; ++line) {
                const auto which = static_cast<std::size_t>(line) % activities.size();
                day.activityLines.push_back({ids[which], activities[which].name, activities[which].color,
                                             line % 3 == 2 ? CompletionLevel::partial : CompletionLevel::complete,
                                             line % 3 == 2 ? 0.5 : 1.0, line / 2, line % 2,
                                             activities[which].name + ", Complete"});
            }
            month.maximumActivityLineCount =
                std::max<std::int64_t>(month.maximumActivityLineCount, static_cast<std::int64_t>(lines));
        }
        month.days.push_back(std::move(day));
    }
    for (std::size_t index = 0; index < activities.size(); ++index) {
        month.legend.push_back({ids[index], activities[index].name, activities[index].color, activities[index].ended});
    }

    QImage icon(256, 256, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size starts with undefined pixels; without this fill the corners
    // outside the rounded square would hold leftovers.
    icon.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is saved below.
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor("#71689D"));
        painter.drawRoundedRect(QRectF(0, 0, 256, 256), 56, 56);
    }
    QByteArray iconPNG;
    QBuffer buffer(&iconPNG);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    month.watermark = {"Quillory", iconPNG};
    return month;
}

// Built by the first call, on whichever worker makes it, and shared unchanged from then on, so the
// benchmarks all work on the same month.
const VisibleShareMonth& month() {
    static const VisibleShareMonth value = fullMonth();
    return value;
}

// The preview renders on a background worker; each benchmark runs its work on one too.
template <typename Work> void onWorker(Work work) {
    // Waiting here lets callers capture their locals by reference: the work is over before
    // onWorker returns.
    backgroundWorkers().start(work);
    backgroundWorkers().waitForDone();
}

void BM_Render(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        onWorker([&bytes] {
            const auto result = ShareMonthImageRenderer::render(month());
            bytes = result.pngData.size();
            benchmark::DoNotOptimize(result.pngData.constData());
        });
    }
    state.counters["pngBytes"] = static_cast<double>(bytes);
}
// Real time, because the work runs on a worker while the measuring thread only waits; that
// thread's own CPU time would miss nearly all of it.
BENCHMARK(BM_Render)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_EncodePaintedImage(benchmark::State& state) {
    QImage image;
    // Painted once before the loop, so the timings hold the encoding alone.
    onWorker([&image] { image = ShareMonthImageRenderer::paint(month()); });
    std::int64_t bytes = 0;
    for (auto _ : state) {
        onWorker([&bytes, &image] {
            const auto png = ShareMonthImageRenderer::encodePNG(image);
            bytes = png.size();
            benchmark::DoNotOptimize(png.constData());
        });
    }
    state.counters["pngBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodePaintedImage)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

void BM_Paint(benchmark::State& state) {
    for (auto _ : state) {
        onWorker([] {
            const QImage image = ShareMonthImageRenderer::paint(month());
            benchmark::DoNotOptimize(image.constBits());
        });
    }
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond)->MinTime(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which picks its platform plugin when constructed.
    // The final 1 replaces a value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    // Called after the application exists, as Qt's font database needs it, and before the
    // benchmarks, so that first-time work here stays out of their timings.
    CalendarHomeTypography::registeredFonts();
    return runBenchmarks(argc, argv, [](const RatioReporter& reporter) {
        // Results are looked up by the benchmark functions' names as text, so renaming a function
        // means changing these strings too.
        reporter.printRatio("render / encode (goal: at most 1.5)", "BM_Render", "BM_EncodePaintedImage");
        reporter.printRatio("paint / encode", "BM_Paint", "BM_EncodePaintedImage");
        if (const auto bytes = reporter.counter("BM_Render", "pngBytes")) {
            std::printf("PNG size: %.0f bytes at compression level %d\n", *bytes,
                        ShareMonthImageRenderer::compressionLevel);
        }
    });
}
