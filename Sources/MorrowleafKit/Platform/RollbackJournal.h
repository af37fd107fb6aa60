#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The rollback journal that a save cut short leaves beside a database file (its "-journal"): the pages the save was
// changing, as they were before it, and the file's size then. SQLite rolls any such journal back over whatever file
// lies beside it when that name is next opened, and looks nowhere else; this tells whether it belongs to the file as it
// is now, so that a journal of another file, or of an earlier state of this one, is never laid over it.
class RollbackJournal {
public:
    // Reads the file as the database file's reader: `size` bytes from `offset`, fewer at its end; absent when it
    // cannot be read.
    using FileReader = std::function<std::optional<std::string>(std::int64_t offset, std::size_t size)>;

    // The journal open as `descriptor`, read as SQLite reads it back. Absent when SQLite would roll nothing back: an
    // empty file, or a header the save never finished writing (it had not yet written to the database file then).
    static std::optional<RollbackJournal> read(int descriptor);

    // Whether SQLite can read it back at all: a journal whose header holds a page or sector size it refuses fails the
    // opening, and cannot be told to belong to anything.
    bool isReadable() const { return m_readable; }
    // The database file's size in pages before the save; 0 for the save that was making the file.
    std::uint32_t originalPageCount() const { return m_originalPageCount; }

    // Whether rolling it back over the file of `fileSize` bytes that `file` reads puts back the very file the cut save
    // started from. The journal keeps that file's first page, whose change counter (bytes 24 to 27) every commit
    // raises by one when it writes the first page, which it does first of all its pages (the store never lets a
    // save write pages early). So the file it belongs to has either that very first page (the save had written
    // nothing there yet) or the counter one higher (it had); a file used since, another file, or a backup has another.
    // The save that was making a file belongs to a file that has only ever had that save: none, or one empty of pages.
    bool belongsTo(std::int64_t fileSize, const FileReader& file) const;

private:
    bool m_readable = false;
    std::uint32_t m_pageSize = 0;
    std::uint32_t m_originalPageCount = 0;
    // The file's first page as it was before the save, where it is among the pages SQLite would play back.
    std::optional<std::string> m_firstPage;
};
