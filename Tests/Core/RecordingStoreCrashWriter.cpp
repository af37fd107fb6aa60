// Applies the recording-store crash workload to the store named by its first argument, starting with the change
// numbered by its second, one change after another, and writes the number of each committed change to standard
// output (8 bytes) before it goes on. It runs until killed.

#include "RecordingStoreCrashWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RecordingStoreCrashWriter STORE FIRST-CHANGE\n");
        return 2;
    }
    try {
        auto persistence = RecordingCrashWorkload::open(std::filesystem::path(argv[1]));
        ActivityRecording recording(*persistence, RecordingCrashWorkload::calendar());
        for (std::int64_t sequence = std::atoll(argv[2]); sequence < 100'000'000; ++sequence) {
            RecordingCrashWorkload::apply(recording, sequence);
            if (!reportCommitted(sequence)) {
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
