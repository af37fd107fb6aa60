#pragma once

// SQLite's own file system with one planted failure: while an object lives it is the default file system of the
// process, and once armed, the Nth sync, write or folder sync from then on fails with an I/O error (a write writes
// nothing). A folder sync is the one after a file's removal, SQLite's last step of a commit under EXTRA: the file is
// removed and the folder synced all the same, then the error reported.
class FailingSqliteFileSystem {
public:
    enum class Call { sync, write, folderSync };

    FailingSqliteFileSystem();
    ~FailingSqliteFileSystem();
    FailingSqliteFileSystem(const FailingSqliteFileSystem&) = delete;
    FailingSqliteFileSystem& operator=(const FailingSqliteFileSystem&) = delete;

    void failAt(Call call, int number);
    // Whether the armed failure has happened.
    bool hasFailed() const;
};
