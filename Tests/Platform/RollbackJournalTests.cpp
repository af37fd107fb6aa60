#include "Platform/RollbackJournal.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/FileBytes.h"
#include "Support/ForeignStoreFiles.h"
#include "Support/SqliteFile.h"

#include <QTemporaryDir>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <utility>

// Whose a -journal is, told from its bytes and the file's: the journal of a real save cut short, and the file as that
// save left it, changed byte by byte into what a journal or a file met at a start may be.

namespace {

namespace fs = std::filesystem;
using FileMark = RollbackJournal::FileMark;

constexpr std::size_t sectorSize = 512;

void putBigEndian(std::string& bytes, std::size_t offset, std::uint32_t value) {
    std::string encoded(4, '\0');
    for (std::size_t index = 0; index < 4; ++index) {
        encoded[index] = static_cast<char>(value >> (24 - 8 * index));
    }
    bytes.replace(offset, 4, encoded);
}

std::uint32_t bigEndian(const std::string& bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (int index = 0; index < 4; ++index) {
        value = value << 8 | static_cast<unsigned char>(bytes[offset + static_cast<std::size_t>(index)]);
    }
    return value;
}

RollbackJournal::FileReader readerOf(const std::string& bytes) {
    return [bytes](std::int64_t offset, std::size_t size) -> std::optional<std::string> {
        if (offset >= static_cast<std::int64_t>(bytes.size())) {
            return std::string();
        }
        return bytes.substr(static_cast<std::size_t>(offset), size);
    };
}

std::optional<RollbackJournal> journalOf(const std::string& bytes) {
    return RollbackJournal::read(static_cast<std::int64_t>(bytes.size()), readerOf(bytes), sectorSize);
}

FileMark markOf(FileMark::Kind kind, std::string value = {}) {
    return FileMark{kind, std::move(value)};
}

// `journal` as SQLite writes it when it syncs it in two parts: the first page's record, journaled last, follows a
// second header at the next sector boundary.
std::string syncedInTwoParts(std::string journal) {
    const std::uint32_t records = bigEndian(journal, 8);
    const std::size_t recordSize = 4096 + 8;
    const std::size_t firstPart = sectorSize + (records - 1) * recordSize;
    std::string header = journal.substr(0, sectorSize);
    putBigEndian(header, 8, 1);
    std::string split = journal.substr(0, firstPart);
    putBigEndian(split, 8, records - 1);
    split.resize((firstPart + sectorSize - 1) / sectorSize * sectorSize, '\0');
    return split + header + journal.substr(firstPart, recordSize);
}

const std::string markA(RollbackJournal::markSize, 'A');
const std::string markB(RollbackJournal::markSize, 'B');
const std::string markC(RollbackJournal::markSize, 'C');

// A save cut short by another program that saves as the store does: the file before it, as the cut left it, and the
// journal it left.
struct CutSave {
    std::string before;
    std::string cut;
    std::string journal;
};

// A database of 300 rows, with `schema` added to it, and a save on it that changes every row, cut short at its second
// write to the file (its first page alone written there).
CutSave cutSaveOf(const std::string& schema = {}) {
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "Cut.db";
    runSql(file, ("PRAGMA page_size = 4096; CREATE TABLE entry (name TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                  "ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO entry SELECT printf('%0100d', i) FROM n; " +
                  schema)
                     .c_str());
    CutSave save;
    save.before = readFileBytes(file);
    endInTheMiddleOfASave(file, "UPDATE entry SET name = upper(hex(randomblob(50)))");
    save.journal = readFileBytes(file.string() + "-journal");
    save.cut = readFileBytes(file);
    return save;
}

class RollbackJournalTests : public testing::Test {
protected:
    static void SetUpTestSuite() {
        const CutSave save = cutSaveOf();
        before = save.before;
        cut = save.cut;
        journal = save.journal;
    }

    static inline std::string before;
    static inline std::string cut;
    static inline std::string journal;
};

TEST_F(RollbackJournalTests, AJournalBelongsOnlyToTheFileItsSaveBeganFromAsThatSaveLeftIt) {
    ASSERT_NE(before.substr(0, 100), cut.substr(0, 100));
    ASSERT_EQ(bigEndian(journal, 20), sectorSize);
    struct Case {
        const char* name;
        std::function<std::string(std::string)> journal;
        std::function<std::string(std::string)> file;
        FileMark fileMark;
        bool belongs;
        // The file the case starts from: the one the save began from, or the one it left.
        bool fromTheCutFile = false;
    };
    const auto same = [](std::string bytes) { return bytes; };
    const auto withMarks = [](std::string markBefore, std::string markAfter) {
        return [markBefore, markAfter](std::string bytes) {
            EXPECT_TRUE(RollbackJournal::putMarks(bytes.data(), sectorSize, {markBefore, markAfter}));
            return bytes;
        };
    };
    const Case cases[] = {
        {"the file the save began from", same, same, markOf(FileMark::Kind::none), true},
        {"the file with the save's first page written", same, same, markOf(FileMark::Kind::none), true, true},
        {"the file changed once more", same,
         [](std::string bytes) {
             putBigEndian(bytes, 24, bigEndian(bytes, 24) + 1);
             return bytes;
         },
         markOf(FileMark::Kind::none), false, true},
        {"the file one save on, at another page size", same,
         [](std::string bytes) {
             // 8192 bytes, where the journal's pages have 4096.
             return bytes.replace(16, 2, std::string("\x20\x00", 2));
         },
         markOf(FileMark::Kind::none), false, true},
        {"the file the save began from, its first page otherwise changed", same,
         [](std::string bytes) { return bytes.replace(200, 1, 1, static_cast<char>(bytes.at(200) ^ 1)); },
         markOf(FileMark::Kind::none), false},
        // SQLite writes this count where a file system appends safely: every record to the journal's end.
        {"a journal that counts every record to its end",
         [](std::string bytes) {
             putBigEndian(bytes, 8, 0xffffffff);
             return bytes;
         },
         same, markOf(FileMark::Kind::none), true},
        {"a journal synced in two parts", syncedInTwoParts, same, markOf(FileMark::Kind::none), true},
        {"the journal of the save that made a file, over a file of many saves",
         [](std::string bytes) {
             putBigEndian(bytes, 16, 0);
             return bytes;
         },
         same, markOf(FileMark::Kind::none), false, true},
        {"the journal of the save that made a file, over the file it made",
         [](std::string bytes) {
             putBigEndian(bytes, 16, 0);
             return bytes;
         },
         [](std::string bytes) {
             putBigEndian(bytes, 24, 1);
             return bytes;
         },
         markOf(FileMark::Kind::none), true, true},
        {"not a journal", [](std::string bytes) { return bytes.replace(0, 1, 1, 'x'); }, same,
         markOf(FileMark::Kind::none), false},
        {"marked, over the file holding the mark before", withMarks(markA, markB), same,
         markOf(FileMark::Kind::value, markA), true},
        {"marked, over the file holding the save's own", withMarks(markA, markB), same,
         markOf(FileMark::Kind::value, markB), true, true},
        {"marked, over the file holding another", withMarks(markA, markB), same, markOf(FileMark::Kind::value, markC),
         false},
        {"marked, over a file holding none", withMarks(markA, markB), same, markOf(FileMark::Kind::none), false},
        {"marked, over a file whose mark cannot be read", withMarks(markA, markB), same,
         markOf(FileMark::Kind::unknown), false, true},
        {"marked where the file had none, over a file whose mark cannot be read", withMarks("", markB), same,
         markOf(FileMark::Kind::unknown), true, true},
        {"unmarked, over a file holding a mark", same, same, markOf(FileMark::Kind::value, markA), false},
        // Another program's, written where the disk does not overwrite safely, cut short: SQLite reads its header by
        // its own sector, not the one the header names, and cuts the file to the size it gives.
        {"unmarked, shorter than the sector its header names, over a file holding a mark",
         [](std::string bytes) {
             putBigEndian(bytes, 20, 4096);
             return bytes.substr(0, 2048);
         },
         same, markOf(FileMark::Kind::value, markA), false},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::string journalBytes = item.journal(journal);
        const std::string fileBytes = item.file(item.fromTheCutFile ? cut : before);
        const std::optional<RollbackJournal> read = journalOf(journalBytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->belongsTo(static_cast<std::int64_t>(fileBytes.size()), readerOf(fileBytes), item.fileMark),
                  item.belongs);
    }
}

// SQLite syncs a journal whole before it writes the file: one that ends inside the records it counts is a copy cut
// short, which would undo only part of its save. One that counts every record to its end has none cut.
TEST_F(RollbackJournalTests, AJournalEndingInsideItsRecordsIsIncomplete) {
    const std::size_t recordSize = 4096 + 8;
    ASSERT_GT(bigEndian(journal, 8), 2u);
    struct Case {
        const char* name;
        std::string bytes;
        bool complete;
    };
    std::string countingToItsEnd = journal.substr(0, sectorSize + 2 * recordSize + 100);
    putBigEndian(countingToItsEnd, 8, 0xffffffff);
    for (const Case& item :
         {Case{"whole", journal, true},
          Case{"cut inside a record", journal.substr(0, sectorSize + recordSize + 100), false},
          Case{"cut between records", journal.substr(0, sectorSize + 2 * recordSize), false},
          Case{"cut inside its last record's checksum", journal.substr(0, journal.size() - 2), false},
          Case{"cut after its header", journal.substr(0, sectorSize), false},
          Case{"counting every record to its end", countingToItsEnd, true},
          Case{"synced in two parts", syncedInTwoParts(journal), true}}) {
        SCOPED_TRACE(item.name);
        const std::optional<RollbackJournal> read = journalOf(item.bytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_TRUE(read->isReadable());
        EXPECT_EQ(read->isComplete(), item.complete);
    }
}

// Another SQLite program's journal carries no marks, but the file's first page as it was, and there the identity the
// file was last marked anew with (the SQL of a view, in the cells SQLite's schema table keeps on that page): over a
// file that holds a mark, it belongs only where that is the file's mark, by the same rules of counter and first page.
TEST_F(RollbackJournalTests, AnUnmarkedJournalBelongsToAMarkedFileOnlyThroughTheIdentityItsFirstPageCarries) {
    const std::string identity = RollbackJournal::identityStatement(markC);
    const CutSave identified = cutSaveOf(identity);
    // Dropped, the view leaves its cell's bytes behind on the page (where SQLite does not overwrite what it deletes).
    const CutSave dropped =
        cutSaveOf(identity + "; PRAGMA secure_delete = OFF; DROP VIEW " + RollbackJournal::identityView);
    // A schema larger than a page no longer keeps its rows on the first.
    std::string tables;
    for (int table = 0; table < 30; ++table) {
        tables += "; CREATE TABLE wide" + std::to_string(table) + " (" + std::string(200, 'c') + " TEXT)";
    }
    const CutSave spilled = cutSaveOf(identity + tables);
    ASSERT_EQ(static_cast<unsigned char>(spilled.before[100]), 5) << "the first page is no interior page";
    ASSERT_NE(dropped.journal.find(identity), std::string::npos);

    struct Case {
        const char* name;
        const CutSave& save;
        bool fromTheCutFile;
        FileMark fileMark;
        bool belongs;
    };
    for (const Case& item : {
             Case{"over the file it began from, holding that identity", identified, false,
                  markOf(FileMark::Kind::value, markC), true},
             Case{"over the file one count on, holding that identity", identified, true,
                  markOf(FileMark::Kind::value, markC), true},
             Case{"over the file one count on, marked anew since", identified, true,
                  markOf(FileMark::Kind::value, markA), false},
             Case{"over the file one count on, whose mark cannot be read", identified, true,
                  markOf(FileMark::Kind::unknown), true},
             Case{"its identity only in a freed cell", dropped, false, markOf(FileMark::Kind::value, markC), false},
             Case{"its schema spilled over from the first page", spilled, false, markOf(FileMark::Kind::value, markC),
                  false},
         }) {
        SCOPED_TRACE(item.name);
        const std::string& fileBytes = item.fromTheCutFile ? item.save.cut : item.save.before;
        const std::optional<RollbackJournal> read = journalOf(item.save.journal);
        ASSERT_TRUE(read.has_value());
        ASSERT_FALSE(read->marks().has_value());
        EXPECT_EQ(read->belongsTo(static_cast<std::int64_t>(fileBytes.size()), readerOf(fileBytes), item.fileMark),
                  item.belongs);
    }
}

// SQLite reads the name of a super-journal from a journal's last bytes before anything else (the name, its length and
// checksum, and the journal's magic), and deletes the file it names once it has played the journal back: any journal it
// would play back that ends so is told, whatever else it holds.
TEST_F(RollbackJournalTests, AJournalEndingInTheNameOfASuperJournalIsToldSoWhateverElseItHolds) {
    const std::string name = "/home/someone/Documents/notes.txt";
    struct Case {
        const char* name;
        std::string bytes;
        bool namesOne;
    };
    for (const Case& item : {
             Case{"a whole journal", namingASuperJournal(journal, name), true},
             Case{"its header alone", namingASuperJournal(journal.substr(0, sectorSize), name), true},
             Case{"shorter than a sector", namingASuperJournal(journal.substr(0, 100), name), true},
             Case{"no journal SQLite wrote", namingASuperJournal(std::string(sectorSize, 'x'), name), true},
             Case{"a whole journal naming nothing", namingASuperJournal(journal, ""), false},
             Case{"a whole journal alone", journal, false},
         }) {
        SCOPED_TRACE(item.name);
        const std::optional<RollbackJournal> read = journalOf(item.bytes);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->namesSuperJournal(), item.namesOne);
    }
}

// SQLite plays back no journal whose first byte is zero (its header not yet written), nor an empty one.
TEST_F(RollbackJournalTests, WhatSQLitePlaysNothingBackFromIsNoJournal) {
    EXPECT_FALSE(journalOf(std::string(sectorSize * 2, '\0')).has_value());
    EXPECT_FALSE(journalOf("").has_value());
    std::string zeroHeader = journal;
    std::fill(zeroHeader.begin(), zeroHeader.begin() + 12, '\0');
    EXPECT_FALSE(journalOf(zeroHeader).has_value());
}

// SQLite removes unplayed a journal shorter than its sector, and never leaves one so short: at every length inside its
// first header it is a copy cut short, told as such, never taken to belong to a file; its marks are read once whole.
// Bytes that do not begin as a journal's header are no journal SQLite wrote.
TEST_F(RollbackJournalTests, AJournalCutInsideItsFirstHeaderIsIncompleteAtEveryLength) {
    std::string marked = journal;
    ASSERT_TRUE(RollbackJournal::putMarks(marked.data(), sectorSize, {markA, markB}));
    for (std::size_t length = 1; length < sectorSize; ++length) {
        SCOPED_TRACE(length);
        for (const bool withMarks : {false, true}) {
            const std::string bytes = (withMarks ? marked : journal).substr(0, length);
            const std::optional<RollbackJournal> read = journalOf(bytes);
            ASSERT_TRUE(read.has_value());
            EXPECT_TRUE(read->isCutInHeader());
            EXPECT_FALSE(read->isComplete());
            EXPECT_FALSE(read->isReadable());
            EXPECT_EQ(read->marks().has_value(), withMarks && length >= RollbackJournal::markedHeaderSize);
            EXPECT_FALSE(read->belongsTo(static_cast<std::int64_t>(cut.size()), readerOf(cut),
                                         markOf(FileMark::Kind::value, markB)));
        }
    }
    const std::optional<RollbackJournal> notOne = journalOf("x" + journal.substr(1, 300));
    ASSERT_TRUE(notOne.has_value());
    EXPECT_FALSE(notOne->isCutInHeader());
    EXPECT_FALSE(notOne->isReadable());
}

// A database of 300 rows carrying the identity `markC` on its first page, and another program's change of every row
// too large for its cache, spilled into the file before its commit and cut short there (at its second write): the
// journal keeps the pages it changed and not the first, which it never changed.
CutSave spilledSaveOf() {
    QTemporaryDir folder;
    const fs::path file = fs::path(folder.path().toStdString()) / "Spilled.db";
    runSql(file, ("PRAGMA page_size = 4096; CREATE TABLE entry (name TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION "
                  "ALL SELECT i + 1 FROM n WHERE i < 300) INSERT INTO entry SELECT printf('%0100d', i) FROM n; " +
                  RollbackJournal::identityStatement(markC))
                     .c_str());
    CutSave save;
    save.before = readFileBytes(file);
    endInTheMiddleOf(
        [&](const std::function<void()>& arm) {
            sqlite3* other = nullptr;
            if (sqlite3_open(file.c_str(), &other) == SQLITE_OK &&
                sqlite3_exec(other, "PRAGMA cache_size = 10", nullptr, nullptr, nullptr) == SQLITE_OK) {
                arm();
                sqlite3_exec(other, "UPDATE entry SET name = 'x' || substr(name, 2)", nullptr, nullptr, nullptr);
            }
        },
        file, 2);
    save.journal = readFileBytes(file.string() + "-journal");
    save.cut = readFileBytes(file);
    return save;
}

// The first page of a database file (`bytes`) with its schema's cell count lowered by one: its last cell (the newest
// object's, the identity's here) lies past the cells, its pointer and bytes still on the page.
std::string lastSchemaCellUncounted(std::string bytes) {
    const std::size_t count = static_cast<unsigned char>(bytes[103]) << 8 | static_cast<unsigned char>(bytes[104]);
    bytes[103] = static_cast<char>((count - 1) >> 8);
    bytes[104] = static_cast<char>((count - 1) & 0xFF);
    return bytes;
}

// A journal that keeps no first page began from the file's own, which the write never changed: it belongs to the file
// that holds the identity on it, where that page counts the pages the journal says the file had, in a header whose
// count holds. Cells past the page's count are not read, however whole they lie there.
TEST_F(RollbackJournalTests, AJournalWithoutTheFirstPageBelongsByTheFilesOwn) {
    const CutSave spilled = spilledSaveOf();
    ASSERT_EQ(spilled.cut.substr(0, 4096), spilled.before.substr(0, 4096)) << "the write changed the first page";
    ASSERT_NE(spilled.cut, spilled.before) << "the write put nothing into the file";
    const auto withFirstPage = [](std::function<void(std::string&)> change) {
        return [change](std::string bytes) {
            change(bytes);
            return bytes;
        };
    };
    struct Case {
        const char* name;
        std::function<std::string(std::string)> file;
        FileMark fileMark;
        bool belongs;
    };
    for (const Case& item : {
             Case{"the file it was cut in, holding that identity", [](std::string bytes) { return bytes; },
                  markOf(FileMark::Kind::value, markC), true},
             Case{"the file it was cut in, marked anew since", [](std::string bytes) { return bytes; },
                  markOf(FileMark::Kind::value, markA), false},
             Case{"the file it was cut in, holding no mark", [](std::string bytes) { return bytes; },
                  markOf(FileMark::Kind::none), true},
             Case{"a file counting another number of pages",
                  withFirstPage([](std::string& bytes) { putBigEndian(bytes, 28, bigEndian(bytes, 28) + 1); }),
                  markOf(FileMark::Kind::value, markC), false},
             Case{"a file whose page count no longer holds",
                  withFirstPage([](std::string& bytes) { putBigEndian(bytes, 92, bigEndian(bytes, 24) - 1); }),
                  markOf(FileMark::Kind::value, markC), false},
             Case{"a file whose identity lies past its first page's cells",
                  [](std::string bytes) { return lastSchemaCellUncounted(std::move(bytes)); },
                  markOf(FileMark::Kind::value, markC), false},
         }) {
        SCOPED_TRACE(item.name);
        const std::string fileBytes = item.file(spilled.cut);
        const std::optional<RollbackJournal> read = journalOf(spilled.journal);
        ASSERT_TRUE(read.has_value());
        ASSERT_FALSE(read->marks().has_value());
        const auto size = static_cast<std::int64_t>(fileBytes.size());
        EXPECT_EQ(read->belongsTo(size, readerOf(fileBytes), item.fileMark), item.belongs);
        if (item.belongs && item.fileMark.kind == FileMark::Kind::value) {
            const std::optional<FileMark> restored = read->markRestored(size, readerOf(fileBytes));
            ASSERT_TRUE(restored.has_value());
            EXPECT_EQ(restored->value, markC);
        }
    }
}

} // namespace
