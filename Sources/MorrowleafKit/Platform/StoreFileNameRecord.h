#pragma once

#include <optional>
#include <string>

// The name a store file is open under, recorded on the file itself (its extended attribute user.morrowleaf.openedAs),
// where every name of the file sees it. SQLite keeps the changes of an opening in the -wal beside the name it opened by
// until it merges them into the file, at the latest when the last connection closes; an opening that ends without
// closing leaves them there, and the record left with them says which name's -wal holds them. StoreFileNameLock sets
// and clears it.
namespace StoreFileNameRecord {

struct Name {
    // The name among the file's names, whatever path leads to it: its folder's inode and its name there ("1234/a.db").
    // Every name of one file lies on the file's own file system, so the inode tells its folders apart.
    std::string key;
    // The full path it was opened by, to find its folder again and to name it in a message.
    std::string path;
};

struct Reading {
    // False where the file system keeps no such attributes: nothing is recorded there.
    bool supported = true;
    // Absent when the file holds no record, or holds one this program never wrote.
    std::optional<Name> name;
};

// The record on the store file open as `file`.
Reading read(int file);
// Records `name` on `file`, in place of any record, and syncs the file; false when it could not be recorded.
bool write(int file, const Name& name);
// Removes the record from `file`.
void remove(int file);

// While set, every file reads and writes as on a file system without extended attributes (for tests).
void setUnsupportedForTesting(bool unsupported);

} // namespace StoreFileNameRecord
