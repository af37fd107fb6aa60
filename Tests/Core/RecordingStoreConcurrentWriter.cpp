// One of two writers recording on the same store at the same time: it applies its share of the concurrent workload,
// change after change, on the activity of its own number, and writes the number of each committed change to standard
// output (8 bytes). It ends once all are done, with status 0, or at the first failure with status 1.

#include "RecordingStoreConcurrentWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RecordingStoreConcurrentWriter STORE WRITER\n");
        return 2;
    }
    try {
        const int writer = std::atoi(argv[2]);
        auto persistence = RecordingCrashWorkload::open(std::filesystem::path(argv[1]));
        ActivityRecording recording(*persistence, RecordingCrashWorkload::calendar());
        for (std::int64_t step = 1; step <= RecordingConcurrentWorkload::changeCount; ++step) {
            recording.apply(RecordingConcurrentWorkload::change(writer, step), RecordingConcurrentWorkload::today());
            if (!reportCommitted(step)) {
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
