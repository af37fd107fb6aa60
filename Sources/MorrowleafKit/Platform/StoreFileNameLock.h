#pragma once

#include <memory>
#include <optional>
#include <string>

// SQLite names a database's -wal and -shm after the name it opened the database by. A store file with two names (a hard
// link in another folder), open through both at once, would have two logs: neither opening would see the other's locks,
// each would commit into its own log, and whichever is checkpointed last would overwrite what the other wrote.
//
// This lock keeps every opening of one store file, in every process, to one name at a time. It lies on the file itself,
// so that every road to the file meets it: a shared lock on one byte far past any data, chosen by the name (the device
// and inode of its folder, and its name there); an opening under another name finds the byte of another name locked
// and does not go on. A name is locked first and the others looked for after, so that of two openings under two names
// at once the later to look always finds the other; they take turns on another byte, so that the earlier goes on, and
// a turn is never waited for longer than a moment. The locks are the open file's own: they end with the process
// however it ends, so no process that has gone leaves one behind.
//
// What such a process leaves is the -wal beside its name, with every change it saved that SQLite had not yet merged
// into the file: only an opening under that name reads it, and lays it over the file, over whatever was written since
// under another name. So the file records the name it is open under (StoreFileNameRecord), from before an opening
// under it writes anything until the last opening under it has closed and SQLite has left no -wal with changes beside
// it. An opening under another name that finds such a record, whose name nobody holds any more, goes on only when
// nothing may be left beside that name: the -wal there is missing, empty or holds no committed change (judged as
// SQLite reads it, found without being opened and opened only as a regular file), or the name leads to another file by
// now; else it does not go on, and an opening under that name must come first. Where the file system keeps no such
// record, openings go on as if none were left.
class StoreFileNameLock {
public:
    enum class State {
        // Held: the file is open under no other name.
        taken,
        // The file is open under another name: nothing is held.
        openUnderAnotherName,
        // The file was last open under another name by an opening that ended without closing it, and the -wal beside
        // that name may still hold changes (`leftName` says which and why): nothing is held.
        leftUnderAnotherName,
        // What lies at the name is no regular file (FileOpening::takeRefusal says what): nothing is held.
        refused,
        // Nothing could be locked (the file cannot be opened to write, its file system has no such locks): nothing is
        // held, and the store is opened as it would be without the lock.
        unavailable,
    };

    StoreFileNameLock() = default;
    ~StoreFileNameLock();
    StoreFileNameLock(const StoreFileNameLock&) = delete;
    StoreFileNameLock& operator=(const StoreFileNameLock&) = delete;

    // Takes the lock for the store file that SQLite has opened by `fileName`, the name it resolved (links followed) and
    // keeps its -wal and -shm beside, before SQLite reads or writes anything of it. Only a regular file is opened, and
    // never waited on. The file stays open until this lock goes, which must be after SQLite has closed it: closing any
    // descriptor of a file ends every lock this process holds on it, SQLite's among them. For that reason, too, every
    // lock of this process on one file shares one descriptor of it.
    State take(const std::string& fileName);
    // Once the opening under the name taken has found the file to be a store it may write, and before it writes
    // anything: records the name on the file (StoreFileNameRecord), where it stays until the last opening under the
    // name in any process has closed and SQLite has left no -wal with changes beside it. A file refused before this
    // keeps no record of it.
    void recordName();

    struct LeftName {
        // The other name, as the full path it was opened by.
        std::string path;
        // Why a start under it must come first ("the changes saved under it are still in /a/b.store-wal beside it").
        std::string reason;
    };
    // After `leftUnderAnotherName`, the name whose -wal may hold changes.
    const std::optional<LeftName>& leftName() const { return m_leftName; }

    // The file's descriptor, shared by the locks of this process on it.
    struct LockedFile;

private:
    std::shared_ptr<LockedFile> m_locked;
    std::optional<LeftName> m_leftName;
};
