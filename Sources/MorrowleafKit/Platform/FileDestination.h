#pragma once

#include "Platform/FileDescriptor.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

// A name in a folder held open, where a file is to be saved, and what keeps the name from being replaced. What is
// judged there is what is written there, whatever happens to the path: the folder is opened once (links followed, then
// "..", as any open does), and everything is asked through it. Files are judged by what the kernel opens, never by how
// a path is spelled.
//
// Never replaced, whichever process holds it: a name that leads to no regular file (a folder, a device, a FIFO, a
// socket, or a link to one); a link into /proc, to a file a process has open by its descriptor (/proc/<pid>/fd/<n>,
// /dev/stdout, /dev/fd/<n>); a file of a store open in this process (OpenStoreFiles); an SQLite database, write-ahead
// log or rollback journal (by its first bytes), or a regular file whose first bytes cannot be read; and a name SQLite
// gives the journals of a database ("-wal", "-shm", "-journal", in any case) beside such a database or an unreadable
// file.
class FileDestination {
public:
    // Why nothing may take the place of what is at a name.
    struct Refusal {
        // A file of a store open in this process (OpenStoreFiles); otherwise one of the others above.
        bool isOpenStoreFile = false;
        // "it is a file of the open store …", "it is a FIFO, not a regular file", "it is an SQLite database".
        std::string reason;
        // The reason as drawn inside a sentence where it names a file: the name set apart in its own direction
        // (Text::isolated). Absent where it names none.
        std::optional<std::string> drawnReason;
    };

    // No folder when it cannot be opened (`error` says why) or the path names no file.
    explicit FileDestination(const std::filesystem::path& path);
    // `name` in the folder open (or only found) as `folder`, that very folder.
    FileDestination(int folder, std::string name);

    int folder() const { return m_folder.get(); }
    const std::string& name() const { return m_name; }
    // 0 once the folder is open.
    int error() const { return m_error; }

    // Why the name may not be replaced as it is now; absent when it may.
    std::optional<Refusal> refusal() const;
    // Why the name may not be replaced by what it held a moment ago, now under `held` in the same folder (exchanged
    // with the new file): that file is judged as if it still had the name.
    std::optional<Refusal> refusalOf(const std::string& held) const;
    // Why the name is one an SQLite database uses, whoever holds it: the database itself, its log or its journal, a
    // file that cannot be read to tell, or one of its journals' names beside a database or a file that cannot be read.
    std::optional<std::string> databaseRefusal() const;
    // Why the name is that of a -wal, -shm or -journal of an SQLite database beside it (or of a file beside it that
    // cannot be read to tell), whatever lies under it: a database made there would be taken for that journal.
    std::optional<std::string> journalNameRefusal() const;

    // Why saving to `path` would be refused; absent when it would be written (and may still fail, as on a full disk).
    static std::optional<Refusal> refusal(const std::filesystem::path& path);

    // Whether `name` in the open folder `folder` (links followed) is a regular file that holds what SQLite keeps, or
    // may: its first bytes, read without waiting on it, are those of a database, a write-ahead log or a rollback
    // journal, or they cannot be read; or it is a file of a store open in this process (never opened again).
    static bool mayHoldSqliteData(int folder, const std::string& name);

private:
    std::string m_name;
    FileDescriptor m_folder;
    int m_error = 0;
};
