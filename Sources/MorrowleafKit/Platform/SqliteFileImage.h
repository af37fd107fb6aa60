#pragma once

#include "Platform/SqliteDatabase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A database file and its -wal read as SQLite reads them after a crash, without the -wal's index and without writing
// anything: the file's pages with every committed frame of the -wal in place, in this process's memory only. Used to
// look at a file whose -wal has no index beside it, where SQLite itself would first have to make one.
namespace SqliteFileImage {

// A read-only in-memory connection on the image of the file at `path` and `path`-wal; absent when either cannot be
// read, the -wal has a format SQLite would refuse, or the image would be larger than `maximumSize` bytes.
std::unique_ptr<SqliteDatabase> open(const std::string& path, std::uint64_t maximumSize);
// The same for a database file and a -wal open as `file` and `log` (regular files read from the start).
std::unique_ptr<SqliteDatabase> open(int file, int log, std::uint64_t maximumSize);

// What a -wal holds as SQLite reads it.
struct LogLook {
    // Whether it holds a committed transaction, which SQLite lays over the database file when it next opens it by the
    // name the -wal lies beside.
    bool holdsChanges = false;
    // The salts of its header, which tell one -wal SQLite started from another (meaningful when it holds changes).
    std::uint32_t salt1 = 0;
    std::uint32_t salt2 = 0;
};

// What the -wal open as `log` (a regular file) holds; absent when that cannot be told (the -wal cannot be read, or has
// a version SQLite refuses).
std::optional<LogLook> lookAt(int log);

} // namespace SqliteFileImage
