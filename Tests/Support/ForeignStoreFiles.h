#pragma once

#include "Support/FailingSqliteFileSystem.h"
#include "Support/FileBytes.h"
#include "Support/SqliteFile.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

// Files that other SQLite programs leave, which a copy, a restore or a folder sync may bring beside a store.

// The -journal another SQLite program leaves beside `database` (a small database it makes there) when a save of its
// own is cut short, written where the disk does not overwrite safely: its header names a sector of 4096 bytes.
inline std::string anotherProgramsJournal(const std::filesystem::path& database) {
    std::filesystem::create_directories(database.parent_path());
    runSql(database, "PRAGMA page_size = 4096; CREATE TABLE note (body BLOB); INSERT INTO note VALUES (zeroblob(100))");
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            sqlite3* other = nullptr;
            const std::string uri = "file:" + database.string() + "?psow=0";
            if (sqlite3_open_v2(uri.c_str(), &other, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
                arm();
                sqlite3_exec(other, "UPDATE note SET body = randomblob(100)", nullptr, nullptr, nullptr);
            }
        },
        database, 2);
    const std::string journal = readFileBytes(database.string() + "-journal");
    EXPECT_EQ(journal.substr(20, 4), std::string("\0\0\x10\0", 4)) << "the journal's sector is not 4096 bytes";
    return journal;
}

// The -wal of a copy of `store` taken now and switched to write-ahead logging by an SQLite tool that then ran `sql`
// there, left as a tool killed before its end leaves it; the copy is made in the folder `aside`.
inline std::string earlierStatesLog(const std::filesystem::path& store, const std::filesystem::path& aside,
                                    const std::string& sql) {
    std::filesystem::create_directories(aside);
    const std::filesystem::path copy = aside / "Copy.store";
    std::filesystem::copy_file(store, copy);
    sqlite3* tool = nullptr;
    EXPECT_EQ(sqlite3_open(copy.c_str(), &tool), SQLITE_OK);
    sqlite3_db_config(tool, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(tool, ("PRAGMA journal_mode = WAL; " + sql).c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(tool);
    const std::string log = readFileBytes(copy.string() + "-wal");
    EXPECT_GT(log.size(), 32u);
    return log;
}

// `journal` as a transaction over several databases at once leaves it: the name of its super-journal appended, SQLite's
// way (a page number, the name, its length and checksum, and the journal's magic).
inline std::string namingASuperJournal(const std::string& journal, const std::string& name) {
    std::uint32_t checksum = 0;
    for (const char byte : name) {
        checksum += static_cast<unsigned char>(byte);
    }
    std::string trailer;
    for (const std::uint32_t value : {static_cast<std::uint32_t>(name.size()), checksum}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            trailer += static_cast<char>(value >> shift);
        }
    }
    static constexpr char magic[] = "\xd9\xd5\x05\xf9\x20\xa1\x63\xd7";
    return journal + std::string(4, '\0') + name + trailer + std::string(magic, 8);
}
