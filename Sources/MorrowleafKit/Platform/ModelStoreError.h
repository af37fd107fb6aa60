#pragma once

#include "Platform/FileLockHolder.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// Every failure of the model store: opening, reading and saving. `message()` says what failed and,
// where SQLite reported it, SQLite's own words.
class ModelStoreError : public std::runtime_error {
public:
    enum class Case {
        // The file cannot be opened or created: a missing or unwritable folder, a folder in its place.
        cannotOpen,
        // The file is not a SQLite database (it is left untouched).
        notADatabase,
        // The file is a SQLite database whose content is damaged (it is left untouched).
        damaged,
        // The file is a database of another program (it is left untouched).
        foreignDatabase,
        // The store was written by a newer schema version than this program knows.
        newerSchema,
        // The store's tables do not have the columns the schema declares.
        incompatibleSchema,
        // A save would leave two objects of one class with the same unique value.
        constraintViolation,
        // Another connection committed since the point a save was told to check against; nothing was written.
        changedElsewhere,
        // A save would change or delete a row that the file no longer holds; nothing was written.
        missingRow,
        // The store's file was deleted or replaced while the store was open: nothing more is written to the file that
        // was opened, so every later save fails too.
        storeMoved,
        // The disk (or a size limit: the store's own, or the process's file-size limit) is full.
        storageFull,
        // A -journal beside the store's file that SQLite was not let play back, or a -wal it was not let take in
        // (`refusedJournal` says which and why): nothing was read or written, and both files are left as they are.
        foreignJournal,
        // Another program (or another copy of this one) kept the store's file locked for longer than the store waits
        // for it; nothing was written. The same step works once it lets go.
        lockedElsewhere,
        // Another program keeps the store's file open in write-ahead-log mode, so that it cannot be put back into
        // rollback mode, and a save would keep its change in the -wal instead of the file; nothing was written. The
        // same step works once it lets go. `lockHolder` names it where the kernel tells.
        keptInWriteAheadLog,
        // Any other failure SQLite reports while reading or writing, including an injected one.
        storeFailure,
        // The store was used against its rules (an object of a class outside the schema, an object of
        // another context, a field of another class).
        invalidOperation,
    };

    ModelStoreError(Case errorCase, std::string message, int sqliteCode = 0);
    // The same failure, with everything it carries, told as `message`.
    ModelStoreError withMessage(std::string message) const;

    Case errorCase() const { return m_case; }
    const std::string& message() const { return m_message; }
    // SQLite's extended result code, or 0 when the failure did not come from SQLite.
    int sqliteCode() const { return m_sqliteCode; }
    // SQLite's own words and code ("file is not a database (SQLite code 26)"), without what was being done: for a
    // message that says that itself. Empty when the failure did not come from SQLite.
    const std::string& sqliteDetail() const { return m_sqliteDetail; }
    void setSqliteDetail(std::string detail) { m_sqliteDetail = std::move(detail); }

    static const char* caseName(Case errorCase);

    // For `storeMoved`: the path the store was opened by, where its file is now (absent when it was deleted or moved to
    // another disk, or where that cannot be told), and whether another file lies at the path it was opened by, which a
    // start by that path would open.
    struct Move {
        std::string openedAt;
        std::optional<std::string> now;
        bool otherFileAtOpenedPath = false;
    };
    const std::optional<Move>& move() const { return m_move; }
    void setMove(Move move) { m_move = std::move(move); }

    // For `foreignJournal`: the -journal (or -wal), and why it was not used.
    struct RefusedJournal {
        enum class Reason {
            // It does not belong to the file as it is now: the file changed since its save, or it is another's, as
            // its marks tell (or it is no journal SQLite wrote).
            notTheFilesOwn,
            // Nothing tells whether it belongs to the file as it is now: it carries no marks (another SQLite program
            // wrote it, or an earlier version), and the file tells nothing it could be judged by, or tells against it.
            // It may be the journal of that program's change to this very file, cut short, which that program's (or
            // any SQLite program's) next opening would undo, or one made on a copy or an earlier state of the file.
            ownerUnknown,
            // It cannot be read (`detail` says why), so that nothing tells whose it is.
            unreadable,
            // Played back, it would leave the file damaged (`detail` says how).
            wouldDamage,
            // Its playback could not be tried first on a copy (`detail` says why).
            untried,
            // The file's own, but it ends inside the pages it keeps (a copy cut short): played back, it would undo only
            // part of its save.
            incomplete,
            // It names another file at its end (a super-journal), which SQLite would delete once it played it back:
            // no save of the store's writes one, and nothing played it back, not even on a copy.
            namesAnotherFile,
            // A -wal beside a file that keeps its changes in itself, which has none of its own: made on another copy
            // of the file or on an earlier state of it, and taken in, its pages would be read as the file's newest.
            writeAheadLog,
        };
        std::string path;
        Reason reason = Reason::notTheFilesOwn;
        std::string detail;
    };
    const std::optional<RefusedJournal>& refusedJournal() const { return m_refusedJournal; }
    void setRefusedJournal(std::optional<RefusedJournal> journal) { m_refusedJournal = std::move(journal); }

    // For `lockedElsewhere` and `keptInWriteAheadLog`: the process that held the lock, where the kernel's list of locks
    // told it.
    const std::optional<FileLockHolder>& lockHolder() const { return m_lockHolder; }
    void setLockHolder(std::optional<FileLockHolder> holder) { m_lockHolder = std::move(holder); }

private:
    Case m_case;
    std::string m_message;
    int m_sqliteCode;
    std::string m_sqliteDetail;
    std::optional<Move> m_move;
    std::optional<FileLockHolder> m_lockHolder;
    std::optional<RefusedJournal> m_refusedJournal;
};
