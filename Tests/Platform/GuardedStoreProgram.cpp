// Opens the store of the test models at its first argument, while a test has it open, as another process would: writes
// the keys it holds to standard output (separated by spaces), saves an entry keyed by its second argument (at the
// position its third gives, 2 without one) and closes the store. When the store does not open, writes why instead.
// Ends with status 0 either way.

#include "Platform/ModelStore.h"
#include "Support/GuardedStore.h"

#include <cstdint>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: GuardedStoreProgram STORE KEY [POSITION]\n");
        return 2;
    }
    const std::int64_t position = argc == 4 ? std::stoll(argv[3]) : 2;
    std::string said;
    try {
        const auto store = GuardedStore::open(argv[1]);
        for (const std::string& key : GuardedStore::storedKeys(store->mainContext())) {
            said += (said.empty() ? "" : " ") + key;
        }
        GuardedStore::insert(store->mainContext(), argv[2], position);
    } catch (const ModelStoreError& error) {
        said = error.message();
    }
    std::fputs(said.c_str(), stdout);
    return 0;
}
