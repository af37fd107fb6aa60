// The window as a person clicks it: the program's own main window with its root view, shown offscreen at
// 1360 × 780 over a store of 20 activities recorded every day for ten years, and over a store of the same
// activities with no records, in the gregorian and the chinese calendar. Each event is a real click (or key) on
// the element that carries the identifier or label the views give it; it is timed from the input to the end of
// the last repaint it caused, with the main thread's CPU over the same span (motion reduced, so that a response
// is its repaints and no fade). Goal: a median within one frame (16.7 ms) on the full store and within 1.2 times
// the same event on the store without records.
// The fades (motion on, full gregorian store): the date inspector, the statistics page and the activities page's
// toast, in and out: the number of repaints, the longest frame (the longest span from the input or a repaint's
// end to the next repaint's end), the longest repaint itself and the time to the last repaint. Goal: no frame over
// 33 ms, and each within 1.25 times its designed length.

#include "Accessibility/AccessibilityElement.h"
#include "Accessibility/AccessibilityWalk.h"
#include "Accessibility/AccessibilityWindowRegistry.h"
#include "AccessibilityTexts/AccessibilityIdentifiers.h"
#include "ApplicationBootstrap.h"
#include "Runtime/ApplicationRuntime.h"
#include "Support/FrameTimingApplication.h"
#include "Support/RatioReporter.h"
#include "Support/TenYearStore.h"
#include "Views/Root/ApplicationRootView.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace Id = AccessibilityIdentifiers;

constexpr double frameBudget = 1000.0 / 60;
constexpr double clickQuiet = 60;
constexpr double fadeQuiet = 120;

FrameTimingApplication* application() {
    return static_cast<FrameTimingApplication*>(QApplication::instance());
}

QString qText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

struct Sample {
    double real = 0;
    double cpu = 0;
};

// By "calendar/event", then the store ("recorded" or "empty").
std::map<std::string, std::map<std::string, std::vector<Sample>>> clickSamples;
std::vector<std::string> eventOrder;

struct FadeSample {
    int frames = 0;
    double longestFrame = 0;
    double longestPaint = 0;
    double firstFrame = 0;
    double length = 0;
};
std::map<std::string, std::vector<FadeSample>> fadeSamples;
std::vector<std::string> fadeOrder;
const std::map<std::string, double> designedFade = {{"dateInspector:open", 200}, {"dateInspector:close", 200},
                                                    {"statistics:open", 220},    {"statistics:close", 220},
                                                    {"toast:in", 180},           {"toast:out", 180}};

void remember(std::vector<std::string>& order, const std::string& name) {
    if (std::find(order.begin(), order.end(), name) == order.end()) {
        order.push_back(name);
    }
}

// The program's window over a store of its own, driven through its elements.
class Window {
public:
    Window(ApplicationCalendarIdentifier calendar, bool recorded, bool reduceMotion) {
        ApplicationConfiguration configuration = TenYearStore::configuration(calendar, m_folder.path().toStdString());
        configuration.reduceMotionOverride = reduceMotion;
        TenYearStore::fill(configuration, recorded);
        m_runtime = ApplicationBootstrap::makeRuntime(std::move(configuration), false);
        m_window = ApplicationBootstrap::makeMainWindow(*m_runtime, m_root);
        m_window->move(0, 0);
    }

    ApplicationRuntime& runtime() { return *m_runtime; }

    void show() {
        m_window->show();
        m_window->activateWindow();
        (void)QTest::qWaitForWindowExposed(m_window->windowHandle());
        application()->watch(m_window.get());
        application()->runUntilQuiet(clickQuiet);
    }
    void hide() { m_window->hide(); }

    std::optional<AccessibilityElement> find(const std::function<bool(const AccessibilityElement&)>& predicate) {
        const auto root = AccessibilityElement::fromWindow(m_window->windowHandle());
        return root ? AccessibilityWalk::findFirst(*root, predicate) : std::nullopt;
    }
    AccessibilityElement byIdentifier(const QString& identifier) {
        const auto found = find([&](const AccessibilityElement& e) { return e.identifier() == identifier; });
        if (!found) {
            std::fprintf(stderr, "no element %s\n", qPrintable(identifier));
            std::abort();
        }
        return *found;
    }
    AccessibilityElement byLabel(const QString& label) {
        const auto found = find([&](const AccessibilityElement& e) { return e.labels().value(0) == label; });
        if (!found) {
            std::fprintf(stderr, "no element labelled %s\n", qPrintable(label));
            std::abort();
        }
        return *found;
    }

    // The pointer moves onto the element and whatever that starts ends; the click is left to the caller.
    std::function<void()> aim(const AccessibilityElement& element, double quiet) {
        const QPoint point = pointOf(element);
        QWindow* window = m_window->windowHandle();
        QTest::mouseMove(window, point);
        application()->runUntilQuiet(quiet);
        return [window, point] { QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point); };
    }
    Sample click(const AccessibilityElement& element) { return timed(aim(element, clickQuiet)); }
    Sample type(Qt::Key key, char character) {
        QWindow* window = m_window->windowHandle();
        application()->runUntilQuiet(clickQuiet);
        return timed([&] { QTest::keyClick(window, key, Qt::NoModifier); }, character);
    }

    // The repaints of an input: all until the window has been still for `quiet` milliseconds.
    std::vector<FrameTimingApplication::Frame> framesOf(const std::function<void()>& input, double quiet,
                                                        double& start) {
        application()->clearFrames();
        start = FrameTimingApplication::now();
        input();
        application()->runUntilQuiet(quiet);
        return application()->frames();
    }

private:
    QPoint pointOf(const AccessibilityElement& element) {
        const std::optional<QRectF> frame = element.frame();
        if (!frame) {
            std::fprintf(stderr, "no frame for %s\n", qPrintable(element.identifier()));
            std::abort();
        }
        return m_window->mapFromGlobal(frame->center().toPoint());
    }

    Sample timed(const std::function<void()>& input, char = 0) {
        application()->clearFrames();
        const double cpu = FrameTimingApplication::threadCpu();
        const double start = FrameTimingApplication::now();
        input();
        const double handled = FrameTimingApplication::now();
        const double handledCpu = FrameTimingApplication::threadCpu();
        application()->runUntilQuiet(clickQuiet);
        const auto& frames = application()->frames();
        if (frames.empty()) {
            return {handled - start, handledCpu - cpu};
        }
        return {frames.back().end - start, frames.back().cpuEnd - cpu};
    }

    QTemporaryDir m_folder;
    std::unique_ptr<ApplicationRuntime> m_runtime;
    std::unique_ptr<QWidget> m_window;
    ApplicationRootView* m_root = nullptr;
};

// The identifier of a day of the shown month that opens the inspector, towards the middle of the month.
QString openableDay(ApplicationRuntime& runtime) {
    const auto month = runtime.calendarMonth();
    std::string chosen;
    for (const auto& day : month.days) {
        if (day.isInSelectedMonth && day.canOpenDateInspector) {
            chosen = day.accessibilityIdentifier;
            if (day.date.day >= 16) {
                break;
            }
        }
    }
    return QString::fromStdString(chosen);
}

const QString firstActivity = QStringLiteral("Activity 0");
const QString firstActivityID = QStringLiteral("7B0D1C5E-0000-4000-8000-000000000000");

// One round of every event, each timed into the samples of `calendar` and `store`.
double clickRound(Window& window, const std::string& calendar, const std::string& store) {
    double total = 0;
    const auto note = [&](const std::string& event, Sample sample) {
        const std::string key = calendar + "/" + event;
        remember(eventOrder, key);
        clickSamples[key][store].push_back(sample);
        total += sample.real;
    };
    ApplicationRuntime& runtime = window.runtime();

    note("openDateInspector", window.click(window.byIdentifier(openableDay(runtime))));
    // Start from a day without a record of the first activity.
    if (const auto clear = window.find([](const AccessibilityElement& e) {
            return e.labels().value(0) == QStringLiteral("Clear record, Activity 0");
        })) {
        clear->performAction(QStringLiteral("AXPress"));
        application()->runUntilQuiet(clickQuiet);
    }
    note("recordDay", window.click(window.byLabel(QStringLiteral("Partial, Activity 0"))));
    note("changeLevel", window.click(window.byLabel(QStringLiteral("Complete, Activity 0"))));
    note("closeDateInspector", window.click(window.byLabel(QStringLiteral("Close daily records"))));
    note("nextMonth", window.click(window.byIdentifier(qText(Id::nextMonthAction))));
    note("previousMonth", window.click(window.byIdentifier(qText(Id::previousMonthAction))));
    note("openStatistics", window.click(window.byIdentifier(qText(Id::statisticsAction))));
    note("statisticsAllTime", window.click(window.byLabel(QStringLiteral("All time"))));
    note("statisticsMonthly", window.click(window.byLabel(QStringLiteral("Monthly"))));
    note("closeStatistics", window.click(window.byLabel(QStringLiteral("Back to Calendar"))));
    note("openSettings", window.click(window.byIdentifier(qText(Id::settingsAction))));
    note("closeSettings", window.click(window.byIdentifier(qText(Id::settingsCancel))));

    const auto pageButton = [&](const QString& label) {
        const AccessibilityElement switcher = window.byIdentifier(qText(Id::primaryPageSwitch));
        const auto found = AccessibilityWalk::findFirst(
            switcher, [&](const AccessibilityElement& e) { return e.labels().value(0) == label; });
        if (!found) {
            std::fprintf(stderr, "no page button %s\n", qPrintable(label));
            std::abort();
        }
        return *found;
    };
    note("showActivities", window.click(pageButton(QStringLiteral("Activities"))));
    window.click(window.byLabel(qText(AccessibilityLabels::editActivityPrefix) + firstActivity));
    window.click(window.byIdentifier(qText(Id::activityEditNamePrefix) + firstActivityID));
    note("typeInName", window.type(Qt::Key_X, 'x'));
    window.type(Qt::Key_Backspace, 0);
    window.click(window.byIdentifier(qText(Id::activityEditOutsideTopBar)));
    note("showCalendar", window.click(pageButton(QStringLiteral("Calendar"))));
    return total;
}

// Each window is made once, the first time it is wanted, and goes before the application.
std::map<std::string, std::unique_ptr<Window>> windows;

Window& windowFor(ApplicationCalendarIdentifier calendar, bool recorded, bool reduceMotion) {
    const std::string key =
        std::string(rawValue(calendar)) + (recorded ? "/recorded" : "/empty") + (reduceMotion ? "/still" : "/moving");
    std::unique_ptr<Window>& window = windows[key];
    if (!window) {
        window = std::make_unique<Window>(calendar, recorded, reduceMotion);
    }
    return *window;
}

void clicks(benchmark::State& state, ApplicationCalendarIdentifier calendar, bool recorded) {
    Window& window = windowFor(calendar, recorded, true);
    window.show();
    const std::string calendarName(rawValue(calendar));
    for (auto _ : state) {
        state.SetIterationTime(clickRound(window, calendarName, recorded ? "recorded" : "empty") / 1000);
    }
    window.hide();
}

FadeSample fadeOf(Window& window, const std::function<void()>& input) {
    double start = 0;
    const auto frames = window.framesOf(input, fadeQuiet, start);
    FadeSample sample;
    sample.frames = static_cast<int>(frames.size());
    double previous = start;
    for (const auto& frame : frames) {
        sample.longestFrame = std::max(sample.longestFrame, frame.end - previous);
        sample.longestPaint = std::max(sample.longestPaint, frame.end - frame.start);
        previous = frame.end;
    }
    if (!frames.empty()) {
        sample.firstFrame = frames.front().end - start;
        sample.length = frames.back().end - start;
    }
    return sample;
}

void fades(benchmark::State& state) {
    Window& window = windowFor(ApplicationCalendarIdentifier::gregorian, true, false);
    window.show();
    ApplicationRuntime& runtime = window.runtime();
    const auto clickOn = [&](const AccessibilityElement& element) { return window.aim(element, fadeQuiet); };
    const auto note = [&](const std::string& name, FadeSample sample) {
        remember(fadeOrder, name);
        fadeSamples[name].push_back(sample);
        return sample.length;
    };
    for (auto _ : state) {
        double total = 0;
        total += note("dateInspector:open", fadeOf(window, clickOn(window.byIdentifier(openableDay(runtime)))));
        total +=
            note("dateInspector:close", fadeOf(window, clickOn(window.byLabel(QStringLiteral("Close daily records")))));
        total += note("statistics:open", fadeOf(window, clickOn(window.byIdentifier(qText(Id::statisticsAction)))));
        total += note("statistics:close", fadeOf(window, clickOn(window.byLabel(QStringLiteral("Back to Calendar")))));
        // The toast: a name left empty is refused when editing ends; the toast goes by itself 3 s later.
        runtime.select(PrimaryPage::activity);
        application()->runUntilQuiet(fadeQuiet);
        runtime.beginActivityPresetEditing(*Uuid::fromString(firstActivityID.toStdString()));
        runtime.updateActivityPresetEditName("");
        application()->runUntilQuiet(fadeQuiet);
        total += note("toast:in", fadeOf(window, clickOn(window.byIdentifier(qText(Id::activityEditOutsideTopBar)))));
        (void)QTest::qWaitFor([&] { return !runtime.activityValidationToastMessage().has_value(); }, 10000);
        total += note("toast:out", fadeOf(window, [] {}));
        runtime.updateActivityPresetEditName(firstActivity.toStdString());
        runtime.finishActivityPresetEditFromOutside();
        runtime.select(PrimaryPage::calendar);
        application()->runUntilQuiet(fadeQuiet);
        state.SetIterationTime(total / 1000);
    }
    window.hide();
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void printSummary(const RatioReporter&) {
    std::printf("\nClick to end of repaint, medians in ms (goal: full <= %.1f and full/empty <= 1.2)\n", frameBudget);
    std::printf("%-34s %9s %9s %9s %9s %7s %5s\n", "event", "full", "full CPU", "empty", "empty CPU", "ratio", "n");
    for (const std::string& key : eventOrder) {
        std::vector<double> fullReal, fullCpu, emptyReal, emptyCpu;
        for (const Sample& sample : clickSamples[key]["recorded"]) {
            fullReal.push_back(sample.real);
            fullCpu.push_back(sample.cpu);
        }
        for (const Sample& sample : clickSamples[key]["empty"]) {
            emptyReal.push_back(sample.real);
            emptyCpu.push_back(sample.cpu);
        }
        const double full = median(fullReal);
        const double empty = median(emptyReal);
        const bool met = full <= frameBudget && (empty <= 0 || full / empty <= 1.2);
        std::printf("%-34s %9.2f %9.2f %9.2f %9.2f %7.2f %5zu %s\n", key.c_str(), full, median(fullCpu), empty,
                    median(emptyCpu), empty > 0 ? full / empty : 0.0, fullReal.size(), met ? "" : "  <- over");
    }
    std::printf(
        "\nFades (full gregorian store, motion on): medians; goal longest <= 33 ms, length <= 1.25 x designed\n");
    std::printf("%-22s %8s %8s %10s %8s %10s %10s %9s\n", "fade", "frames", "longest", "worst", "paint", "first",
                "length", "designed");
    for (const std::string& name : fadeOrder) {
        std::vector<double> frames, longest, paint, first, length;
        double worst = 0;
        for (const FadeSample& sample : fadeSamples[name]) {
            frames.push_back(sample.frames);
            longest.push_back(sample.longestFrame);
            paint.push_back(sample.longestPaint);
            first.push_back(sample.firstFrame);
            length.push_back(sample.length);
            worst = std::max(worst, sample.longestFrame);
        }
        const double designed = designedFade.at(name);
        const bool met = median(longest) <= 2 * frameBudget && median(length) <= 1.25 * designed;
        std::printf("%-22s %8.0f %8.1f %10.1f %8.1f %10.1f %10.1f %9.0f %s\n", name.c_str(), median(frames),
                    median(longest), worst, median(paint), median(first), median(length), designed,
                    met ? "" : "  <- over");
    }
}

// The offscreen platform's own screen is smaller than the window.
void useLargeScreen() {
    const std::string file = QDir::tempPath().toStdString() + "/morrowleaf-benchmark-screen.json";
    std::ofstream(file) << R"({"screens": [{"name": "main", "x": 0, "y": 0, "width": 1920, "height": 1080, )"
                        << R"("logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || std::string(platform) == "offscreen") {
        setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file).c_str(), 1);
    }
}

} // namespace

int main(int argc, char** argv) {
    useLargeScreen();
    FrameTimingApplication app(argc, argv);
    // A focused text field's blinking caret repaints the window on its own clock; its repaints are no response.
    QApplication::setCursorFlashTime(0);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AccessibilityWindowRegistry::instance();
    for (const auto calendar : {ApplicationCalendarIdentifier::gregorian, ApplicationCalendarIdentifier::chinese}) {
        for (const bool recorded : {true, false}) {
            const std::string name = "clicks/" + std::string(rawValue(calendar)) + (recorded ? "/recorded" : "/empty");
            benchmark::RegisterBenchmark(
                name.c_str(), [calendar, recorded](benchmark::State& state) { clicks(state, calendar, recorded); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RegisterBenchmark("fades/gregorian/recorded", fades)
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    // One round at a time, the stores in random turns: a slow spell of the machine (a neighbour's load, a frequency
    // step) then falls on both stores of a ratio alike rather than on a run of one store's rounds. Fifteen rounds
    // steady the medians of the short events.
    const int status = runInterleavedBenchmarks(argc, argv, 15, printSummary);
    windows.clear();
    return status;
}
