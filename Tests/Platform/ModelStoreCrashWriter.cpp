// Applies the crash workload to the store named by its argument, one save after another, and writes the
// number of each committed save to standard output (8 bytes) before it goes on. It runs until killed.

#include "ModelStoreCrashWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>
#include <optional>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ModelStoreCrashWriter STORE\n");
        return 2;
    }
    std::optional<ModelContainer> container;
    return commitAndReport(
        [&] {
            container.emplace(testSchema(), ModelConfiguration::onDisk("CrashWriter", argv[1]));
            return CrashWorkload::storedSequence(container->mainContext()) + 1;
        },
        [&](std::int64_t sequence) { CrashWorkload::applySave(container->mainContext(), sequence); }, untilKilled);
}
