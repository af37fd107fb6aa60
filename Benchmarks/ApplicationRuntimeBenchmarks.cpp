// The month grid as the calendar page reads it through the runtime, on an on-disk store with ten years of daily
// records of 20 activities, against the same grid on an empty store, in the same run. Reading the month should cost
// less than twice on the full store what it costs on the empty one: each read looks only at its own month's records.

#include "Core/LocalPersistence.h"
#include "Core/StoredActivityPreset.h"
#include "Core/StoredActivityRecord.h"
#include "Runtime/ApplicationRuntime.h"
#include "Support/RatioReporter.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int activityCount = 20;
constexpr const char* zone = "America/New_York";

Instant gregorianNoon(std::int64_t year, std::int64_t month, std::int64_t day) {
    return CalendarDate::make(year, month, day)
        .representedDate(Calendar::gregorian("en_US", zone, 1))
        ->addingSeconds(12 * 3600);
}

// A store in a folder of its own and a runtime over it, today fixed on 31 March 2026.
struct RuntimeOnStore {
    QTemporaryDir folder;
    std::unique_ptr<ApplicationRuntime> runtime;
    std::size_t recordCount = 0;

    RuntimeOnStore(ApplicationCalendarIdentifier identifier, bool recorded) {
        ApplicationConfiguration configuration;
        configuration.localeIdentifier = "en_US";
        configuration.calendarIdentifier = identifier;
        configuration.firstWeekday = 2;
        configuration.timeZoneIdentifier = zone;
        configuration.storeURL = folder.path().toStdString() + "/Morrowleaf/Morrowleaf.store";
        configuration.outputDirectory = folder.path().toStdString();
        configuration.applicationMetadata = ApplicationBundleMetadata{"Quillory", std::nullopt, "1.0.0"};
        const Calendar calendar = configuration.calendar();
        const bool preservingEra = preservesEraIdentity(identifier);
        configuration.today = *CalendarDate::from(gregorianNoon(2026, 3, 31), calendar, preservingEra);
        if (recorded) {
            fill(configuration, calendar, preservingEra);
        }
        runtime = std::make_unique<ApplicationRuntime>(configuration, [] { return gregorianNoon(2026, 3, 31); });
    }

    // Every activity on every day from April 2016 to March 2026, partial on every third day; one transaction.
    void fill(const ApplicationConfiguration& configuration, const Calendar& calendar, bool preservingEra) {
        LocalPersistence filling(configuration.storeURL, calendar, configuration.today.era, preservingEra,
                                 std::nullopt);
        std::vector<CalendarDate> days;
        const Instant last = gregorianNoon(2026, 3, 31);
        for (Instant day = gregorianNoon(2016, 4, 1); day <= last; day = *calendar.addingDays(1, day)) {
            days.push_back(*CalendarDate::from(day, calendar, preservingEra));
        }
        ModelContext& context = filling.modelContainer().mainContext();
        for (int number = 0; number < activityCount; ++number) {
            char identifier[37];
            std::snprintf(identifier, sizeof identifier, "7B0D1C5E-0000-4000-8000-%012d", number);
            const Uuid id = *Uuid::fromString(identifier);
            char color[16];
            std::snprintf(color, sizeof color, "#0000%02d", number);
            context.insert(std::make_shared<StoredActivityPreset>(id, "Activity " + std::to_string(number), color,
                                                                  number, days.front()));
            for (std::size_t index = 0; index < days.size(); ++index) {
                context.insert(std::make_shared<StoredActivityRecord>(
                    id, days[index], index % 3 == 0 ? CompletionLevel::partial : CompletionLevel::complete));
                ++recordCount;
            }
        }
        context.save();
    }
};

void calendarMonth(benchmark::State& state, ApplicationCalendarIdentifier identifier, bool recorded) {
    RuntimeOnStore store(identifier, recorded);
    ApplicationRuntime& runtime = *store.runtime;
    std::size_t lines = 0;
    for (auto _ : state) {
        const auto month = runtime.calendarMonth();
        lines = 0;
        for (const auto& day : month.days) {
            lines += day.activityLines.size();
        }
        benchmark::DoNotOptimize(lines);
    }
    state.counters["records"] = static_cast<double>(runtime.activityRecords().size());
    state.counters["lines"] = static_cast<double>(lines);
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication application(argc, argv);
    for (const auto identifier : {ApplicationCalendarIdentifier::gregorian, ApplicationCalendarIdentifier::chinese}) {
        for (const bool recorded : {false, true}) {
            const std::string name =
                "runtimeCalendarMonth/" + std::string(rawValue(identifier)) + (recorded ? "/recorded" : "/empty");
            benchmark::RegisterBenchmark(name.c_str(), [identifier, recorded](benchmark::State& state) {
                calendarMonth(state, identifier, recorded);
            })->Unit(benchmark::kMicrosecond);
        }
    }
    return runBenchmarks(argc, argv, [](const RatioReporter& reporter) {
        for (const std::string identifier : {"gregorian", "chinese"}) {
            reporter.printRatio(identifier + ": recorded / empty", "runtimeCalendarMonth/" + identifier + "/recorded",
                                "runtimeCalendarMonth/" + identifier + "/empty");
        }
    });
}
