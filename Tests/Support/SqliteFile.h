#pragma once

#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

// A store file seen through plain SQLite, as another program would see it.

// A pragma's value as a separate connection reads it from the file (-1 when it cannot).
inline std::int64_t filePragma(const std::filesystem::path& path, const char* pragma) {
    sqlite3* database = nullptr;
    std::int64_t value = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(database, (std::string("PRAGMA ") + pragma).c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return value;
}

// Runs SQL on the file; a failure fails the test.
inline void runSql(const std::filesystem::path& path, const char* sql) {
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    char* detail = nullptr;
    if (sqlite3_exec(database, sql, nullptr, nullptr, &detail) != SQLITE_OK) {
        ADD_FAILURE() << sql << ": " << (detail ? detail : "");
    }
    sqlite3_free(detail);
    sqlite3_close(database);
}
