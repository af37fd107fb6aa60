// One of two writers recording on the same store at the same time: it applies its share of the concurrent workload,
// change after change, on the activity of its own number, and writes the number of each committed change to standard
// output (8 bytes). It ends once all are done, with status 0, or at the first failure with status 1.

#include "RecordingStoreConcurrentWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RecordingStoreConcurrentWriter STORE WRITER\n");
        return 2;
    }
    const int writer = std::atoi(argv[2]);
    std::unique_ptr<LocalPersistence> persistence;
    std::optional<ActivityRecording> recording;
    return commitAndReport(
        [&] {
            persistence = RecordingCrashWorkload::open(std::filesystem::path(argv[1]));
            recording.emplace(*persistence, RecordingCrashWorkload::calendar());
            return std::int64_t{1};
        },
        [&](std::int64_t step) {
            recording->apply(RecordingConcurrentWorkload::change(writer, step), RecordingConcurrentWorkload::today());
        },
        RecordingConcurrentWorkload::changeCount);
}
