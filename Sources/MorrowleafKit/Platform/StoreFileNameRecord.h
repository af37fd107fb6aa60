#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The name a store file is open under and the log of changes beside it, recorded on the file itself (its extended
// attribute user.morrowleaf.openedAs), where every name and every copy of the file that keeps its attributes sees it.
// SQLite keeps an opening's changes in the -wal beside the name it opened by until it merges them into the file; an
// opening that ends without closing leaves them there. The record says which name's -wal that is and which -wal: SQLite
// starts a -wal afresh after each merge, with new salts in its header, and the record takes them before that header is
// written, so that the -wal beside a name holds this file's changes exactly when its salts are the record's.
// StoreFileNameLock sets, keeps and clears it.
namespace StoreFileNameRecord {

// A -wal as SQLite started it: the two salts of its header.
struct Log {
    std::uint32_t salt1 = 0;
    std::uint32_t salt2 = 0;

    bool operator==(const Log&) const = default;
};

struct Name {
    // The full path the file was opened by (SQLite's, links resolved): where the -wal lies, and how a message names it.
    std::string path;
    // The -wal of this file's changes beside that name; absent before the opening under it started one.
    std::optional<Log> log;
    // Whether `log` is merged into the file whole, so that the next -wal SQLite starts after it is this file's too.
    bool orNext = false;
    // Written by an earlier version, which recorded no log: its name is told by the path alone.
    bool isLegacy = false;
};

// Whether `name` names the -wal whose header has `salts` as this file's.
bool admits(const Name& name, const Log& salts);

struct Reading {
    // False where the file system keeps no such attributes: nothing is recorded there.
    bool supported = true;
    // Absent when the file holds no record, or holds one this program never wrote.
    std::optional<Name> name;
};

// The record on the store file open as `file`.
Reading read(int file);
// Records `name` on `file`, in place of any record, and syncs the file so that the record reaches the disk before
// anything it describes; false when it could not be recorded.
bool write(int file, const Name& name);
// Removes the record from `file`.
void remove(int file);

// While set, every file reads and writes as on a file system without extended attributes (for tests).
void setUnsupportedForTesting(bool unsupported);

} // namespace StoreFileNameRecord
