#pragma once

// SQLite's own file system with one planted failure: while an object lives it is the default file system of the
// process, and once armed, the Nth sync or write from then on fails with an I/O error (a write writes nothing), or the
// Nth sync, or the Nth write to a database file (not a journal), ends the process before it is made, as a kill or a
// power cut there.
class FailingSqliteFileSystem {
public:
    enum class Call { sync, write, syncEndingTheProcess, databaseWriteEndingTheProcess };

    FailingSqliteFileSystem();
    ~FailingSqliteFileSystem();
    FailingSqliteFileSystem(const FailingSqliteFileSystem&) = delete;
    FailingSqliteFileSystem& operator=(const FailingSqliteFileSystem&) = delete;

    void failAt(Call call, int number);
    // Whether the armed failure has happened.
    bool hasFailed() const;
};
