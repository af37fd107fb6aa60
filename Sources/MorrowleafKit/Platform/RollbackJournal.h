#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// The rollback journal that a save cut short leaves beside a database file (its "-journal"): the pages the save was
// changing, as they were before it, and the file's size then. SQLite rolls any such journal back over whatever file
// lies beside it when that name is next locked, and looks nowhere else; this tells whether it belongs to the file as it
// is now, so that a journal of another file, or of another state of this one, is never laid over it.
//
// What the judgement relies on, kept where each lives:
// - Every write transaction of the store writes a fresh random save mark into the file first of all (the
//   "ModelSaveMark" table, SqliteDatabase::markSave), and its journal's first header carries the mark the file held
//   before and the new one (JournalGuard writes them into the header's padding, which SQLite's playback skips). A
//   journal belongs only to a file that holds one of the two: any save since, by any copy of the program under any
//   name, gives the file another.
// - A commit writes the first page, with its change counter raised by one, before any other page of the file: the store
//   keeps SQLite from writing pages before the commit (cache_spill off). So the file a journal belongs to has either
//   that very first page (the save wrote nothing there) or the counter one higher; a change by a program that writes no
//   mark raises it again.
// - The roll-back is first made on a private copy (JournalGuard), which must come out sound and with the mark the save
//   began from.
// - After every save the file is given a new mark in a transaction of that alone (SqliteDatabase::saveNewMark), which
//   also writes it on the file's first page, in the SQL of a view (the file's identity): the file then no longer holds
//   the save's own mark, so that the journal of a save that finished (copied while it was under way, say) belongs to no
//   state of the file, while that transaction's own journal changes nothing but the mark.
// A journal without marks (one an earlier version left, or another SQLite program's) belongs to a file that holds no
// mark by its counter and first page alone; to a file that holds one only where the first page the write began from
// holds that very mark as its identity (it was written on this file since its last new mark), and the roll-back,
// tried, leaves the file holding it. A write keeps the first page in its journal before it changes it; one whose
// journal keeps none (another program's change too large for its cache, spilled into the file before its commit, or a
// later change under an exclusive lock) never changed it, so the first page it began from is the file's own, where
// that counts the very pages the journal says the file had.
class RollbackJournal {
public:
    // Reads `size` bytes from `offset`, fewer at the end; absent when they cannot be read.
    using FileReader = std::function<std::optional<std::string>(std::int64_t offset, std::size_t size)>;

    // The save marks a journal carries: the file's before the save (empty where it had none) and the save's own.
    struct Marks {
        std::string before;
        std::string after;
        bool operator==(const Marks&) const = default;
    };
    static constexpr std::size_t markSize = 16;
    // The bytes of a first header up to the end of its marks.
    static constexpr std::size_t markedHeaderSize = 28 + 8 + 2 * markSize;

    // The mark a database file holds now, read from it as it lies (a file torn by a cut save may not tell).
    struct FileMark {
        enum class Kind { none, value, unknown };
        Kind kind = Kind::unknown;
        std::string value;
    };

    // The view whose SQL carries the file's identity on its first page, and that SQL for the identity `mark`.
    static constexpr const char* identityView = "ModelSaveIdentity";
    static std::string identityStatement(const std::string& mark);
    // The identity the view's SQL carries; absent for SQL that is not identityStatement's.
    static std::optional<std::string> identityIn(std::string_view statement);

    // Puts `marks` into the journal header SQLite is about to write (`header`, `size` bytes of it), in the padding
    // after its fields; false, leaving it as it is, where it has no room or is not a first header's write.
    static bool putMarks(char* header, std::size_t size, const Marks& marks);

    // The sector SQLite's own file system reads a first header with on a disk that overwrites safely after a power
    // cut, its default: the least a journal must hold for SQLite to take anything from it.
    static constexpr std::uint32_t powerSafeSectorSize = 512;

    // The journal of `size` bytes that `reader` reads, read as SQLite reads it back over a file whose sector it takes
    // to be `sectorSize` bytes (SqliteDatabase::sectorSizeOfOpenFile). Absent when SQLite would play nothing back
    // because there is nothing to: an empty file, or one whose first byte is zero (a header the save never finished
    // writing, written before anything went to the database file). SQLite measures the first header by its own sector,
    // not by the one the header names: a journal shorter than the latter still has its header read, and the file cut
    // back to the size it gives. One shorter than its sector SQLite removes unplayed, whatever the file: told as cut
    // inside its first header, since SQLite never leaves a header that short.
    static std::optional<RollbackJournal> read(std::int64_t size, const FileReader& reader, std::uint32_t sectorSize);
    // The same through an open descriptor.
    static std::optional<RollbackJournal> read(int descriptor, std::uint32_t sectorSize);

    // Whether it is a journal SQLite wrote, with a page and sector size SQLite takes: anything else belongs to nothing.
    bool isReadable() const { return m_readable; }
    // Whether its last bytes name a super-journal (as a transaction over several databases at once leaves them), which
    // SQLite deletes once it has played the journal back, or, where that file is missing, takes the journal for done
    // and removes it unplayed. No save of the store writes one. Told of any journal SQLite would play back.
    bool namesSuperJournal() const { return m_namesSuperJournal; }
    // The database file's size in pages before the save; 0 for the save that was making the file.
    std::uint32_t originalPageCount() const { return m_originalPageCount; }
    const std::optional<Marks>& marks() const { return m_marks; }
    // Whether it holds every record its headers count: SQLite syncs a journal whole before it writes the file, so one
    // that ends inside them, or inside its first header, is a copy cut short, which would undo only part of its save.
    bool isComplete() const { return m_complete; }
    // Whether it ends inside its first header, which SQLite never leaves: a copy stopped early. It carries its marks
    // where it holds them whole.
    bool isCutInHeader() const { return m_cutInHeader; }

    // Whether rolling it back over the file of `fileSize` bytes that `file` reads and that holds `fileMark` puts back
    // the very file the cut save started from, by the rules above. The save that was making a file belongs to a file
    // that has only ever had that save: none, or one empty of pages.
    bool belongsTo(std::int64_t fileSize, const FileReader& file, const FileMark& fileMark) const;
    // Whether its marks alone fit the file that `file` reads and that holds `fileMark`: whose save it was, whatever
    // became of its records (an unmarked one's: the identity on the first page it began from).
    bool marksFit(std::int64_t fileSize, const FileReader& file, const FileMark& fileMark) const;
    // The mark the file must hold once rolled back: a marked journal's mark before, or the identity on the first page
    // an unmarked one began from; absent where nothing tells it.
    std::optional<FileMark> markRestored(std::int64_t fileSize, const FileReader& file) const;
    // The identity on the first page the write began from, read as SQLite's schema table lays it out there: the
    // journal's copy of it, or the file's own where the journal keeps none (firstPageLeftAlone). Absent where that
    // holds none (the schema spilled over into other pages, a store from before identities, the view dropped) or
    // nothing tells which page it began from.
    std::optional<std::string> firstPageIdentity(std::int64_t fileSize, const FileReader& file) const;

private:
    bool countFits(std::int64_t fileSize, const FileReader& file) const;
    // The file's first page, where the journal keeps none and the file's, whole, counts the pages the journal says the
    // file had before the write (in a header whose count is valid): the page the write began from, which it never
    // changed. Absent otherwise.
    std::optional<std::string> firstPageLeftAlone(std::int64_t fileSize, const FileReader& file) const;

    bool m_readable = false;
    bool m_complete = true;
    bool m_cutInHeader = false;
    bool m_namesSuperJournal = false;
    std::uint32_t m_pageSize = 0;
    std::uint32_t m_originalPageCount = 0;
    std::optional<Marks> m_marks;
    // The file's first page as it was before the save, where it is among the pages SQLite would play back.
    std::optional<std::string> m_firstPage;
};
