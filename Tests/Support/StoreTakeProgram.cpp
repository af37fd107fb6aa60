// Tries once to take the SQLite file named by its argument for itself through plain SQLite, never waiting, and writes
// "taken" or "busy" to standard output: whether nobody, in any process, reads or writes the file at that moment. A
// process of its own, since SQLite's connections in one process share what they know of their locks.
//
// With SQL after the file, holds the file as another program would instead: runs the SQL, which opens a transaction and
// leaves it open ("BEGIN IMMEDIATE", a write begun; "BEGIN; SELECT ...", a read) or leaves the file in write-ahead-log
// mode ("PRAGMA journal_mode = WAL; SELECT ...", as a database browser keeps it, once it has read it in that mode),
// writes "held" (or "busy" when it could not) and keeps the transaction, or the file open, until its standard input
// ends; then it lets go and ends.

#include <cstdio>
#include <cstring>
#include <sqlite3.h>

static bool writesAheadToLog(sqlite3* database) {
    sqlite3_stmt* statement = nullptr;
    const bool logged = sqlite3_prepare_v2(database, "PRAGMA journal_mode", -1, &statement, nullptr) == SQLITE_OK &&
                        sqlite3_step(statement) == SQLITE_ROW &&
                        std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal") == 0;
    sqlite3_finalize(statement);
    return logged;
}

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: StoreTakeProgram FILE [SQL]\n");
        return 2;
    }
    sqlite3* database = nullptr;
    const bool opened = sqlite3_open_v2(argv[1], &database, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    if (argc == 3) {
        const bool held = opened && sqlite3_exec(database, argv[2], nullptr, nullptr, nullptr) == SQLITE_OK &&
                          (sqlite3_get_autocommit(database) == 0 || writesAheadToLog(database));
        std::fputs(held ? "held\n" : "busy\n", stdout);
        std::fflush(stdout);
        while (std::fgetc(stdin) != EOF) {
        }
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(database);
        return 0;
    }
    const bool taken =
        opened && sqlite3_exec(database, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(database);
    std::fputs(taken ? "taken" : "busy", stdout);
    return 0;
}
