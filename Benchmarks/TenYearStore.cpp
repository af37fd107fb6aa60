// Not a Google Benchmark: writes the ten-year workload (Gregorian) to a new store in the given data folder, where the
// program started with XDG_DATA_HOME set to that folder finds it. scripts/measure-startup.sh starts on it.

#include "Support/TenYearsOfRecords.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "Usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    const auto configuration = TenYearsOfRecords::configuration("gregorian", argv[1]);
    if (std::filesystem::exists(configuration.storeURL)) {
        std::fprintf(stderr, "A store is already there: %s\n", configuration.storeURL.c_str());
        return 1;
    }
    TenYearsOfRecords::make(configuration.calendar()).writeStore(configuration);
    return 0;
}
