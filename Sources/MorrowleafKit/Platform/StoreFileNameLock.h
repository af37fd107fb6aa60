#pragma once

#include <memory>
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
class StoreFileNameLock {
public:
    enum class State {
        // Held: the file is open under no other name.
        taken,
        // The file is open under another name: nothing is held.
        openUnderAnotherName,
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

    // The file's descriptor, shared by the locks of this process on it.
    struct LockedFile;

private:
    std::shared_ptr<LockedFile> m_locked;
};
