#pragma once

#include "Core/ApplicationConfiguration.h"
#include "Core/LocalPersistence.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <string>

// What the store tests share: calendars, days, identifiers, stores in fresh folders and a raw view of a store file.

inline Calendar testCalendar(ApplicationCalendarIdentifier identifier = ApplicationCalendarIdentifier::gregorian) {
    return Calendar(std::string(foundationIdentifier(identifier)), "en_US", "America/New_York", 1);
}

inline CalendarDate gregorianDay(std::int64_t year, std::int64_t month, std::int64_t day) {
    return CalendarDate::make(year, month, day);
}

// A fixed identifier per number, so that failures name recognisable activities.
inline Uuid testID(int number) {
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", number);
    return *Uuid::fromString(text);
}

// Every row of the four tables as text, in row order: equal dumps mean an unchanged store.
inline std::string storeDump(const std::filesystem::path& path) {
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        return "cannot open";
    }
    std::string dump;
    for (const char* table :
         {"ApplicationMetadata", "StoredActivityPreset", "StoredActivityRecord", "StoredEndedActivitySeries"}) {
        dump += std::string(table) + ":\n";
        sqlite3_stmt* statement = nullptr;
        const std::string sql = std::string("SELECT * FROM \"") + table + "\" ORDER BY _id";
        if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            dump += "(none)\n";
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int column = 0; column < sqlite3_column_count(statement); ++column) {
                const auto* text = sqlite3_column_text(statement, column);
                dump += text ? reinterpret_cast<const char*>(text) : "NULL";
                dump += "|";
            }
            dump += "\n";
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(database);
    return dump;
}

// Whether another connection could take the store's write lock right now, without waiting.
inline bool writeLockIsFree(const std::filesystem::path& path) {
    sqlite3* database = nullptr;
    sqlite3_open(path.c_str(), &database);
    const bool free = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(database);
    return free;
}

// A fresh folder per test.
class StoreTest : public testing::Test {
protected:
    std::filesystem::path folder() const { return m_folder.path().toStdString(); }
    std::filesystem::path storePath() const { return folder() / "Morrowleaf" / "Morrowleaf.store"; }

    std::unique_ptr<LocalPersistence>
    openStore(ApplicationCalendarIdentifier calendar = ApplicationCalendarIdentifier::gregorian,
              std::optional<ApplicationCalendarIdentifier> legacy = std::nullopt,
              std::optional<std::int64_t> currentEra = std::nullopt,
              LocalPersistence::RecordingCommit commit = {}) const {
        return std::make_unique<LocalPersistence>(storePath(), testCalendar(calendar), currentEra,
                                                  preservesEraIdentity(calendar), legacy, std::move(commit));
    }

    // Writes rows by other means than the persistence, as an older or damaged program might have.
    template <typename Edit> void editStore(Edit edit) const {
        std::filesystem::create_directories(storePath().parent_path());
        ModelContainer container(LocalPersistence::schema(), ModelConfiguration::onDisk("Edit", storePath()));
        edit(container.mainContext());
        container.mainContext().save();
    }

private:
    QTemporaryDir m_folder;
};
