#pragma once

#include "Platform/ModelStoreError.h"
#include "Platform/RollbackJournal.h"

#include <functional>
#include <optional>
#include <string>

struct sqlite3_file;

// The file system the store's connection opens its files through: the process's default SQLite file system (looked up
// at each opening, so that one a test puts in its place serves too), with two duties for the -journal beside the store
// file and one for its -wal.
//
// - Marks: the journal of a save carries the save marks armed on its connection (`arm`), in its first header.
// - Playback: SQLite plays a journal back wherever it takes the store's lock and finds one left beside it (at a start,
//   or at any later read or save where one has appeared since), and to do so opens it, under its exclusive lock,
//   without the create flag. Only there is it judged (RollbackJournal): the journal read as SQLite reads it, the file
//   through SQLite's own descriptor, and the roll-back made first on a private copy of both, which must come out sound.
//   One that does not belong to the file as it is, cannot be read, would leave the file damaged, or cannot be tried, is
//   not opened: SQLite's read fails, both files stay as they are, and the connection's next error tells why
//   (`takeRefusal`). A journal another connection is writing is never opened so: SQLite leaves it to its writer. A
//   journal of the file's own that ends before what its header promises (a copy cut short, in its records or in its
//   header) is refused as incomplete, one that names a super-journal at its end, which SQLite would delete, before
//   anything plays it back, and the journal of a save this process finished (`finished`), whatever the file holds.
// - A -wal: SQLite opens any non-empty -wal it finds beside the file when it takes its lock, whatever the file's header
//   says, and reads its pages as the newest. Only a file in write-ahead-log mode (an earlier version's store) has one
//   of its own; beside any other it is refused as it is opened, nothing of it read or made, and told as above.
namespace JournalGuard {

// The name of the file system, registered at the first call.
const char* fileSystemName();

// The marks the journal of the store file's transaction (`storeFile`, as its connection has it open) carries: the
// file's mark before the save and its own. Nothing for a file the guard did not open.
void arm(sqlite3_file* storeFile, const RollbackJournal::Marks& marks);

// What to do whenever SQLite was let play back a journal over the store file (`storeFile`, as its connection has it
// open): the file then holds the mark that journal's save began from. Called inside SQLite's opening of the journal;
// an empty `action` ends it.
void onPlayback(sqlite3_file* storeFile, std::function<void()> action);

// That the transaction that gave a file the save mark `mark` has committed: its journal, should a copy of it come back
// beside any file, is never played back while the process runs, though the file still holds that mark.
void finished(const std::string& mark);

// Why SQLite was last not let play back the journal beside the store file, once; absent when it was.
std::optional<ModelStoreError::RefusedJournal> takeRefusal(sqlite3_file* storeFile);

} // namespace JournalGuard
