#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

// A writer child process reports each change it has committed as an 8-byte sequence number on its standard
// output before it goes on; the tests kill it with SIGKILL at random moments and check what the store kept.

// The writer's side: false when the report could not be written.
bool reportCommitted(std::int64_t sequence);

// The writer's whole run: `open` readies the store and gives the first sequence number, then `commit` commits the
// change of each number in turn up to `last`, each reported once committed. The writer's exit status: 0 after
// `last`, 1 when a step threw (its message on standard error) or a report could not be written.
int commitAndReport(const std::function<std::int64_t()>& open, const std::function<void(std::int64_t)>& commit,
                    std::int64_t last);
// A last sequence number that a writer killed by a test does not reach.
inline constexpr std::int64_t untilKilled = 99'999'999;

struct KilledWriter {
    // The last sequence number the writer reported (0 for none) and how many it reported in all.
    std::int64_t lastReport = 0;
    std::int64_t reportCount = 0;
};

// Starts `program` with `arguments`, kills it after a random delay of up to `maximumDelay` (counted from its
// start when `killDuringStart`, else from its first report) and waits for it. Absent, with a test failure
// added, when the writer could not start, reported nothing in time or ended by itself.
std::optional<KilledWriter> runAndKillWriter(const std::string& program, const std::vector<std::string>& arguments,
                                             bool killDuringStart, std::chrono::microseconds maximumDelay,
                                             std::mt19937& random);

// A writer that ran to its end: its exit status (-1 when it did not start, was killed or outran the limit) and its
// reports.
struct FinishedWriter {
    int exitStatus = -1;
    std::int64_t lastReport = 0;
    std::int64_t reportCount = 0;
};

// Starts `program` once per argument list, all at the same time, and waits for every one of them, killing those
// still running after `limit`.
std::vector<FinishedWriter> runWritersTogether(const std::string& program,
                                               const std::vector<std::vector<std::string>>& argumentLists,
                                               std::chrono::seconds limit);

// SQLite's integrity check of a store file: "ok" when it is sound.
std::string integrityCheck(const std::filesystem::path& path);
