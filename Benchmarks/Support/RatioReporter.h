#pragma once

#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Prints every run as the console does and keeps each benchmark's times, so that a program can print the
// ratio of a measurement to the floor it is weighed against once all have run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    struct Times {
        double real = 0;
        double cpu = 0;
    };

    void ReportRuns(const std::vector<Run>& runs) override;

    // The median time per iteration of a benchmark's runs (one run each, unless repeated), by its name with
    // its arguments ("Name/1").
    std::optional<Times> times(const std::string& name) const;
    // The last value of a user counter of a benchmark.
    std::optional<double> counter(const std::string& name, const std::string& counterName) const;
    // Prints "label: r (real time), r (CPU)" for measured ÷ floor; nothing when either did not run.
    void printRatio(const std::string& label, const std::string& measured, const std::string& floor) const;

private:
    std::map<std::string, std::vector<Times>> m_runs;
    std::map<std::string, std::map<std::string, double>> m_counters;
};

// Runs the benchmarks the command line selects and then `printRatios`; the caller makes the Qt application.
int runBenchmarks(int argc, char** argv, const std::function<void(const RatioReporter&)>& printRatios);
// The same with `repetitions` runs of each benchmark, interleaved at random with the others' (disk and cache noise
// then falls on measurement and floor alike), unless the command line says otherwise.
int runInterleavedBenchmarks(int argc, char** argv, int repetitions,
                             const std::function<void(const RatioReporter&)>& printRatios);
