#pragma once

#include "Platform/StoreFileNameRecord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// SQLite names a database's -wal and -shm after the name it opened the database by. A store file with two names (a hard
// link in another folder), open through both at once, would have two logs: neither opening would see the other's locks,
// each would commit into its own log, and whichever is checkpointed last would overwrite what the other wrote.
//
// This lock keeps every opening of one store file, in every process, to one name at a time. It lies on the file itself,
// so that every road to the file meets it: a shared lock on one byte far past any data, chosen by the name (the device
// and inode of its folder, and its name there as the folder spells it, so that a folder that looks names up without
// regard to case gives every spelling of one name one byte); an opening under another name finds the byte of another
// name locked and does not go on. A name is locked first and the others looked for after, so that of two openings
// under two names at once the later to look always finds the other; they take turns on another byte, so that the
// earlier goes on, and a turn is never waited for longer than a moment. The locks are the open file's own: they end
// with the process however it ends, so no process that has gone leaves one behind.
//
// What such a process leaves is the -wal beside its name, with every change it saved that was not yet merged into the
// file. The file records the name it is open under and which -wal holds its changes (StoreFileNameRecord), from before
// an opening under it writes anything until the last opening under it has closed and left no -wal with changes beside
// it; every -wal SQLite starts afresh is recorded before its first byte is written. An opening, with nobody else under
// its name, judges what lies beside the name by that record:
// - the -wal beside its own name is taken in (by SQLite, as after any crash) only when it is the recorded one; any other
//   -wal with changes (left beside a name the file was moved away from and came back to, restored with an older copy of
//   the file, or another file's) is not laid over the file, and the opening does not go on;
// - when the file was last open under another name, whose -wal still holds the recorded changes, they are brought in:
//   copied beside this name, recorded there, and removed from the other;
// - what cannot be read to tell stops the opening.
// Where the file system keeps no such record, openings go on as if none were left.
class StoreFileNameLock {
public:
    enum class State {
        // Held: the file is open under no other name, and what lies beside this name is the file's own (or nothing);
        // `logToBringIn` may name a -wal of the file's changes beside the name it was last open under.
        taken,
        // The file is open under another name (`otherName` says which, when the record tells): nothing is held.
        openUnderAnotherName,
        // The file was last open under another name, by a copy that ended without closing it, and the -wal beside that
        // name may hold changes that cannot be brought in (`leftName` says which and why): nothing is held.
        leftUnderAnotherName,
        // The -wal beside this name holds changes that the file's record does not show to be its own: nothing is held.
        unprovenLog,
        // The -wal beside this name cannot be read to tell what it holds (`unreadableReason` says why, and
        // `unreadableKind` what it is when it is no regular file): nothing is held.
        unreadableLog,
        // What lies at the name is no regular file (FileOpening::takeRefusal says what): nothing is held.
        refused,
        // Nothing could be locked (the file cannot be opened to write, its file system has no such locks): nothing is
        // held, and the store is opened as it would be without the lock.
        unavailable,
    };

    StoreFileNameLock();
    ~StoreFileNameLock();
    StoreFileNameLock(const StoreFileNameLock&) = delete;
    StoreFileNameLock& operator=(const StoreFileNameLock&) = delete;

    // Takes the lock for the store file that SQLite has opened by `fileName`, the name it resolved (links followed) and
    // keeps its -wal and -shm beside, before SQLite reads or writes anything of it, and judges what lies beside the
    // name. Only a regular file is opened, and never waited on. The file stays open until this lock goes, which must be
    // after SQLite has closed it: closing any descriptor of a file ends every lock this process holds on it, SQLite's
    // among them. For that reason, too, every lock of this process on one file shares one descriptor of it.
    State take(const std::string& fileName);
    // Lets go of the lock (it stays while another opening of this process shares it).
    void release() { m_locked.reset(); }

    // After `taken`, the -wal beside the name the file was last open under, which holds its changes; absent when there
    // is none to bring in.
    struct LogElsewhere;
    const LogElsewhere* logToBringIn() const { return m_logToBringIn.get(); }
    // The path of `logToBringIn`'s -wal.
    std::string logToBringInPath() const;
    // The -wal of `logToBringIn` open for reading, to look at the file with it before anything is written.
    int logToBringInDescriptor() const;
    // Copies `logToBringIn` beside this name (where nothing with changes lies), records the name with it, and removes
    // it from the other name; absent when done, else why it could not be copied (nothing was recorded then). SQLite
    // then takes the changes in as after any crash.
    std::optional<std::string> bringInLog();

    // Once the opening under the name taken has found the file to be a store it may write, and before it writes
    // anything: records the name on the file (StoreFileNameRecord), with the -wal beside it when that holds the file's
    // changes, where it stays until the last opening under the name in any process has closed and left no -wal with
    // changes beside it. A file refused before this keeps no record of it.
    void recordName();

    // After `openUnderAnotherName`: the other name, as the path the file's record names; absent when it names none.
    const std::optional<std::string>& otherName() const { return m_otherName; }

    struct LeftName {
        // The other name, as the full path it was opened by.
        std::string path;
        // Why the changes saved under it could not be brought in ("… cannot be read (Permission denied)").
        std::string reason;
        // Whether a version that recorded no log left it: only a start with the file at that name can take them in.
        bool isLegacy = false;
    };
    // After `leftUnderAnotherName`, the name whose -wal may hold changes.
    const std::optional<LeftName>& leftName() const { return m_leftName; }
    // After `unreadableLog`, why the -wal cannot be read ("Permission denied").
    const std::string& unreadableReason() const { return m_unreadableReason; }
    // After `unreadableLog`, what the -wal is when it is no regular file ("a FIFO"); absent for a regular file.
    const std::optional<std::string>& unreadableKind() const { return m_unreadableKind; }

    // Where the locked file is now, as the kernel names it (another path after a move; absent when it was deleted or
    // this cannot be told).
    std::optional<std::string> currentPath() const;

    // Called with the descriptor of a -wal just before SQLite writes the header of a -wal it starts afresh, with its
    // salts: the record of the file whose -wal it is admits them, or takes them first. False when that record could not
    // be written.
    static bool beforeLogHeader(int log, std::uint32_t salt1, std::uint32_t salt2);
    // Once the -wal beside the name has been merged into the file whole (on any thread): the record admits the next
    // -wal SQLite starts after it, so that the change that starts it waits for no record.
    void recordMerged();

    // The file's descriptor, shared by the locks of this process on it.
    struct LockedFile;

private:
    State judge(LockedFile& locked);

    std::shared_ptr<LockedFile> m_locked;
    std::optional<std::string> m_otherName;
    std::optional<LeftName> m_leftName;
    std::string m_unreadableReason;
    std::optional<std::string> m_unreadableKind;
    std::unique_ptr<LogElsewhere> m_logToBringIn;
};
