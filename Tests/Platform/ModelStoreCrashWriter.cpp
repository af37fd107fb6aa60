// Applies the crash workload to the store named by its argument, one save after another, and writes the
// number of each committed save to standard output (8 bytes) before it goes on. It runs until killed.

#include "ModelStoreCrashWorkload.h"
#include "Support/KilledWriter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ModelStoreCrashWriter STORE\n");
        return 2;
    }
    try {
        ModelContainer container(testSchema(), ModelConfiguration::onDisk("CrashWriter", argv[1]));
        ModelContext& context = container.mainContext();
        for (std::int64_t sequence = CrashWorkload::storedSequence(context) + 1; sequence < 100'000'000; ++sequence) {
            CrashWorkload::applySave(context, sequence);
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
