/*
 * Runs the selected benchmarks with a reporter that stores times and counters while the console
 * output goes on as usual, then hands that reporter to a callback that prints ratios. ReportRuns()
 * fills two maps keyed by benchmark name, which times() and counter() read, and printRatio()
 * divides two results of times(). The callback therefore has to come after the benchmarks have
 * run.
 */
#include "RatioReporter.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
    for (const auto& run : runs) {
        // Aggregates such as a mean or deviation are reported as runs too and would distort the
        // median that times() takes over the single repetitions.
        if (run.run_type != Run::RT_Iteration || run.error_occurred) {
            continue;
        }
        // Repetitions of one benchmark share its name; its arguments tell variants apart.
        const auto name = run.run_name.args.empty() ? run.run_name.function_name
                                                    : run.run_name.function_name + "/" + run.run_name.args;
        m_runs[name].push_back({run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()});
        for (const auto& [counterName, value] : run.counters) {
            m_counters[name][counterName] = value.value;
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

std::optional<RatioReporter::Times> RatioReporter::times(const std::string& name) const {
    const auto found = m_runs.find(name);
    if (found == m_runs.end() || found->second.empty()) {
        return std::nullopt;
    }
    std::vector<double> real;
    std::vector<double> cpu;
    for (const auto& times : found->second) {
        real.push_back(times.real);
        cpu.push_back(times.cpu);
    }
    // Real and CPU times are sorted apart, so the returned pair can stem from two different runs.
    // An even count yields the upper middle value: 1, 2, 3, 10 gives 3.
    std::sort(real.begin(), real.end());
    std::sort(cpu.begin(), cpu.end());
    return Times{real[real.size() / 2], cpu[cpu.size() / 2]};
}

std::optional<double> RatioReporter::counter(const std::string& name, const std::string& counterName) const {
    const auto found = m_counters.find(name);
    if (found == m_counters.end()) {
        return std::nullopt;
    }
    const auto value = found->second.find(counterName);
    return value == found->second.end() ? std::nullopt : std::optional(value->second);
}

void RatioReporter::printRatio(const std::string& label, const std::string& measured, const std::string& floor) const {
    const auto numerator = times(measured);
    const auto denominator = times(floor);
    // A benchmark that the command line filtered out has no times, and its ratio is left out
    // quietly.
    if (!numerator || !denominator || denominator->real <= 0 || denominator->cpu <= 0) {
        return;
    }
    std::printf("%s: %.3g (real time), %.3g (CPU)\n", label.c_str(), numerator->real / denominator->real,
                numerator->cpu / denominator->cpu);
}

int runBenchmarks(int argc, char** argv, const std::function<void(const RatioReporter&)>& printRatios) {
    // Initialize takes the flags it knows out of argv, so whatever is left is unrecognized and
    // ends the program before a run.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    benchmark::Shutdown();
    return 0;
}

int runInterleavedBenchmarks(int argc, char** argv, int repetitions,
                             const std::function<void(const RatioReporter&)>& printRatios) {
    std::string repetitionFlag = "--benchmark_repetitions=" + std::to_string(repetitions);
    std::string interleavingFlag = "--benchmark_enable_random_interleaving=true";
    std::string aggregateFlag = "--benchmark_report_aggregates_only=false";
    // Flags of the command line come after these and win.
    std::vector<char*> arguments{argv[0], repetitionFlag.data(), interleavingFlag.data(), aggregateFlag.data()};
    arguments.insert(arguments.end(), argv + 1, argv + argc);
    int count = static_cast<int>(arguments.size());
    arguments.push_back(nullptr);
    return runBenchmarks(count, arguments.data(), printRatios);
}
