// Applies the recording-store crash workload to the store named by its first argument, starting with the change
// numbered by its second, one change after another, and writes the number of each committed change to standard
// output (8 bytes) before it goes on. It runs until killed.

#include "RecordingStoreCrashWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: RecordingStoreCrashWriter STORE FIRST-CHANGE\n");
        return 2;
    }
    std::unique_ptr<LocalPersistence> persistence;
    std::optional<ActivityRecording> recording;
    return commitAndReport(
        [&] {
            persistence = RecordingCrashWorkload::open(std::filesystem::path(argv[1]));
            recording.emplace(*persistence, RecordingCrashWorkload::calendar());
            return static_cast<std::int64_t>(std::atoll(argv[2]));
        },
        [&](std::int64_t sequence) { RecordingCrashWorkload::apply(*recording, sequence); }, untilKilled);
}
