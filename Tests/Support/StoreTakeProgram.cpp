// Tries once to take the SQLite file named by its argument for itself through plain SQLite, never waiting, and writes
// "taken" or "busy" to standard output: whether nobody, in any process, reads or writes the file at that moment. A
// process of its own, since SQLite's connections in one process share what they know of their locks.

#include <cstdio>
#include <sqlite3.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: StoreTakeProgram FILE\n");
        return 2;
    }
    sqlite3* database = nullptr;
    const bool taken = sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                       sqlite3_exec(database, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    std::fputs(taken ? "taken" : "busy", stdout);
    return 0;
}
