#include "Platform/RollbackJournal.h"

#include "Platform/FileDescriptor.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <vector>

namespace {

// SQLite's journal format: a header (padded to its sector size) followed by records of a page number, the page and a
// checksum; a journal synced in parts repeats the header at the next sector boundary.
constexpr unsigned char journalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr std::size_t headerFields = 28;
constexpr std::uint32_t everyRemainingRecord = 0xffffffff;
constexpr std::int64_t pendingByte = 0x40000000;
// Where the marks lie in the first header: after its fields, a tag, the mark before and the mark after.
constexpr char marksTag[8] = {'M', 'L', 'S', 'M', 'A', 'R', 'K', '1'};
constexpr std::size_t marksOffset = headerFields;
constexpr std::size_t marksEnd = RollbackJournal::markedHeaderSize;
static_assert(marksEnd == marksOffset + sizeof marksTag + 2 * RollbackJournal::markSize);

std::uint32_t bigEndian(const std::string& bytes, std::size_t offset) {
    const auto byte = [&](std::size_t index) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index]));
    };
    return byte(offset) << 24 | byte(offset + 1) << 16 | byte(offset + 2) << 8 | byte(offset + 3);
}

bool isPowerOfTwo(std::uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// SQLite's checksum of a journaled page: the journal's initial value and every 200th byte from the end.
std::uint32_t pageChecksum(std::uint32_t initial, const std::string& page) {
    std::uint32_t sum = initial;
    for (auto index = static_cast<std::int64_t>(page.size()) - 200; index > 0; index -= 200) {
        sum += static_cast<unsigned char>(page[static_cast<std::size_t>(index)]);
    }
    return sum;
}

// A super-journal's name ends a journal as SQLite appends it: the name, then its length and its checksum (4 bytes each,
// big-endian), then the journal's magic. Any name there counts, whether or not SQLite would find its checksum right.
bool endsInASuperJournalName(std::int64_t size, const RollbackJournal::FileReader& reader) {
    constexpr std::int64_t trailer = 16;
    if (size < trailer) {
        return false;
    }
    const std::optional<std::string> end = reader(size - trailer, trailer);
    if (!end || end->size() < trailer || std::memcmp(end->data() + 8, journalMagic, sizeof journalMagic) != 0) {
        return false;
    }
    const std::uint32_t length = bigEndian(*end, 0);
    return length > 0 && length <= size - trailer;
}

// SQLite's variable-length integer at `offset` (advanced past it): seven bits from each byte that has its high bit set,
// then the rest of the last; the ninth byte counts whole. Absent where the bytes end first.
std::optional<std::uint64_t> varint(std::string_view bytes, std::size_t& offset) {
    std::uint64_t value = 0;
    for (int index = 0; index < 9; ++index, ++offset) {
        if (offset >= bytes.size()) {
            return std::nullopt;
        }
        const auto byte = static_cast<unsigned char>(bytes[offset]);
        if (index == 8) {
            ++offset;
            return value << 8 | byte;
        }
        value = value << 7 | (byte & 0x7f);
        if ((byte & 0x80) == 0) {
            ++offset;
            return value;
        }
    }
    return std::nullopt;
}

// The columns of a record (SQLite's record format: a header of its size and each column's serial type, then the
// values), each text column's bytes and nothing for the others; absent where it does not hold together.
std::optional<std::vector<std::optional<std::string_view>>> recordTexts(std::string_view record) {
    std::size_t offset = 0;
    const std::optional<std::uint64_t> headerSize = varint(record, offset);
    if (!headerSize || *headerSize > record.size() || *headerSize < offset) {
        return std::nullopt;
    }
    std::vector<std::optional<std::string_view>> columns;
    std::size_t value = static_cast<std::size_t>(*headerSize);
    while (offset < *headerSize) {
        const std::optional<std::uint64_t> type = varint(record, offset);
        if (!type || *type == 10 || *type == 11) {
            return std::nullopt;
        }
        static constexpr std::uint64_t fixedSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        const std::uint64_t size = *type < 12 ? fixedSizes[*type] : (*type - 12) / 2;
        if (size > record.size() - value) {
            return std::nullopt;
        }
        columns.push_back(*type >= 13 && *type % 2 == 1 ? std::optional(record.substr(value, size)) : std::nullopt);
        value += static_cast<std::size_t>(size);
    }
    return columns;
}

// The SQL of the view named `name` on the first page of a database (`page`), read as SQLite lays out the schema table
// there: a leaf of a table b-tree after the file's header, its cells found through their pointers (freed ones keep
// stale bytes), each a record of type, name, table name, root page and SQL. Absent where the page is no such leaf (the
// schema spilled over into other pages) or holds no such view whole.
std::optional<std::string_view> viewOnFirstPage(std::string_view page, std::string_view name) {
    constexpr std::size_t header = 100;
    constexpr unsigned char tableLeaf = 13;
    if (page.size() < header + 8 || static_cast<unsigned char>(page[header]) != tableLeaf) {
        return std::nullopt;
    }
    const auto twoBytes = [&](std::size_t offset) {
        return static_cast<std::size_t>(static_cast<unsigned char>(page[offset])) << 8 |
               static_cast<unsigned char>(page[offset + 1]);
    };
    // A payload longer than the page keeps on it spills over into other pages: never one of the view's.
    const std::size_t usable = page.size() - static_cast<unsigned char>(page[20]);
    const std::size_t cells = twoBytes(header + 3);
    for (std::size_t cell = 0; cell < cells && header + 8 + 2 * cell + 2 <= page.size(); ++cell) {
        std::size_t offset = twoBytes(header + 8 + 2 * cell);
        const std::optional<std::uint64_t> payload = varint(page, offset);
        if (!payload || !varint(page, offset) || *payload + 35 > usable || *payload > page.size() - offset) {
            continue;
        }
        const auto columns = recordTexts(page.substr(offset, static_cast<std::size_t>(*payload)));
        if (columns && columns->size() >= 5 && (*columns)[0] == "view" && (*columns)[1] == name && (*columns)[4]) {
            return *(*columns)[4];
        }
    }
    return std::nullopt;
}

// The marks a journal's first header carries (`header`, from its start), where it holds them whole.
std::optional<RollbackJournal::Marks> marksIn(const std::string& header) {
    if (header.size() < marksEnd || std::memcmp(header.data() + marksOffset, marksTag, sizeof marksTag) != 0) {
        return std::nullopt;
    }
    RollbackJournal::Marks marks{
        header.substr(marksOffset + sizeof marksTag, RollbackJournal::markSize),
        header.substr(marksOffset + sizeof marksTag + RollbackJournal::markSize, RollbackJournal::markSize)};
    if (marks.before == std::string(RollbackJournal::markSize, '\0')) {
        marks.before.clear();
    }
    return marks;
}

} // namespace

std::string RollbackJournal::identityStatement(const std::string& mark) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string digits;
    for (const char byte : mark) {
        digits += hex[static_cast<unsigned char>(byte) >> 4];
        digits += hex[static_cast<unsigned char>(byte) & 0x0F];
    }
    return std::string("CREATE VIEW \"") + identityView + "\" AS SELECT X'" + digits + "' AS \"mark\"";
}

std::optional<std::string> RollbackJournal::identityIn(std::string_view statement) {
    const std::string expected = identityStatement(std::string(markSize, '\0'));
    const std::size_t digitsAt = expected.find("X'") + 2;
    if (statement.size() != expected.size() || statement.substr(0, digitsAt) != expected.substr(0, digitsAt) ||
        statement.substr(digitsAt + 2 * markSize) != std::string_view(expected).substr(digitsAt + 2 * markSize)) {
        return std::nullopt;
    }
    const auto digit = [](char character) -> int {
        if (character >= '0' && character <= '9') {
            return character - '0';
        }
        return character >= 'A' && character <= 'F' ? character - 'A' + 10 : -1;
    };
    std::string mark;
    for (std::size_t index = digitsAt; index < digitsAt + 2 * markSize; index += 2) {
        const int high = digit(statement[index]);
        const int low = digit(statement[index + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        mark += static_cast<char>(high << 4 | low);
    }
    return mark;
}

bool RollbackJournal::putMarks(char* header, std::size_t size, const Marks& marks) {
    // SQLite leaves the padding zero; the marks go only into a first header's write of at least that much.
    if (size < marksEnd || marks.before.size() > markSize || marks.after.size() != markSize ||
        std::any_of(header + marksOffset, header + marksEnd, [](char byte) { return byte != 0; })) {
        return false;
    }
    std::memcpy(header + marksOffset, marksTag, sizeof marksTag);
    std::memcpy(header + marksOffset + sizeof marksTag, marks.before.data(), marks.before.size());
    std::memcpy(header + marksOffset + sizeof marksTag + markSize, marks.after.data(), markSize);
    return true;
}

std::optional<RollbackJournal> RollbackJournal::read(int descriptor, std::uint32_t sectorSize) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        RollbackJournal unreadable;
        return unreadable;
    }
    return read(
        status.st_size,
        [descriptor](std::int64_t offset, std::size_t size) {
            return FileDescriptor::readAt(descriptor, offset, size);
        },
        sectorSize);
}

std::optional<RollbackJournal> RollbackJournal::read(std::int64_t size, const FileReader& reader,
                                                     std::uint32_t sectorSize) {
    const std::optional<std::string> first = reader(0, marksEnd);
    if (!first) {
        RollbackJournal unreadable;
        return unreadable;
    }
    // SQLite takes a journal for one to play back by its first byte alone.
    if (size <= 0 || first->empty() || (*first)[0] == 0) {
        return std::nullopt;
    }
    RollbackJournal journal;
    // SQLite reads the name before anything else, and acts on it whatever the rest holds.
    if (endsInASuperJournalName(size, reader)) {
        journal.m_namesSuperJournal = true;
        return journal;
    }
    // SQLite reads the first header only from a journal that holds a whole sector of its own, and removes a shorter
    // one unplayed; it writes none that short: one that begins as its headers do is a copy cut short inside its first.
    if (size < std::int64_t{sectorSize}) {
        if (std::memcmp(first->data(), journalMagic, std::min(first->size(), sizeof journalMagic)) == 0) {
            journal.m_cutInHeader = true;
            journal.m_complete = false;
            journal.m_marks = marksIn(*first);
        }
        return journal;
    }
    if (first->size() < headerFields || std::memcmp(first->data(), journalMagic, sizeof journalMagic) != 0) {
        // Not a journal SQLite wrote: SQLite would remove it, whatever it is.
        return journal;
    }
    // From the first header on, SQLite measures headers by the sector size it names.
    const std::uint32_t headerSize = bigEndian(*first, 20);
    journal.m_pageSize = bigEndian(*first, 24);
    journal.m_originalPageCount = bigEndian(*first, 16);
    if (journal.m_pageSize < 512 || journal.m_pageSize > 65536 || !isPowerOfTwo(journal.m_pageSize) ||
        headerSize < 32 || headerSize > 65536 || !isPowerOfTwo(headerSize)) {
        // SQLite plays no page of it back and removes it: the file is left torn where the save left it.
        return journal;
    }
    journal.m_readable = true;
    journal.m_marks = marksIn(*first);

    // The records SQLite plays back: up to the first that is cut short, names no page or the lock page, or fails its
    // checksum; pages past the original size are left out, as the file is cut back to that size (which it is, once the
    // first header is read, even where no record follows).
    const std::uint32_t lockPage = static_cast<std::uint32_t>(pendingByte / journal.m_pageSize) + 1;
    const std::int64_t recordSize = std::int64_t{journal.m_pageSize} + 8;
    std::optional<std::string> header = first;
    std::int64_t offset = 0;
    for (;;) {
        if (offset > 0) {
            // Each later header begins on a sector boundary.
            offset = (offset + headerSize - 1) / headerSize * headerSize;
            if (offset + headerSize > size) {
                break;
            }
            header = reader(offset, headerFields);
            if (!header || header->size() < headerFields ||
                std::memcmp(header->data(), journalMagic, sizeof journalMagic) != 0) {
                break;
            }
        }
        std::int64_t records = bigEndian(*header, 8);
        const std::uint32_t initialChecksum = bigEndian(*header, 12);
        offset += headerSize;
        // A journal synced without its count (on a file system that appends safely) holds records to its end.
        if (records == everyRemainingRecord) {
            records = std::max<std::int64_t>(0, size - offset) / recordSize;
        }
        for (std::int64_t record = 0; record < records; ++record, offset += recordSize) {
            const std::optional<std::string> bytes = reader(offset, static_cast<std::size_t>(recordSize));
            if (!bytes || static_cast<std::int64_t>(bytes->size()) < recordSize) {
                journal.m_complete = !bytes.has_value();
                return journal;
            }
            const std::uint32_t page = bigEndian(*bytes, 0);
            if (page == 0 || page == lockPage) {
                return journal;
            }
            if (page > journal.m_originalPageCount) {
                continue;
            }
            std::string content = bytes->substr(4, journal.m_pageSize);
            if (pageChecksum(initialChecksum, content) != bigEndian(*bytes, 4 + journal.m_pageSize)) {
                return journal;
            }
            if (page == 1 && !journal.m_firstPage) {
                journal.m_firstPage = std::move(content);
            }
        }
    }
    return journal;
}

bool RollbackJournal::belongsTo(std::int64_t fileSize, const FileReader& file, const FileMark& fileMark) const {
    return m_readable && marksFit(fileSize, file, fileMark) && countFits(fileSize, file);
}

bool RollbackJournal::marksFit(std::int64_t fileSize, const FileReader& file, const FileMark& fileMark) const {
    if (!m_marks) {
        // Made where no mark is written: over a marked file, only since the new mark the file holds, which the first
        // page it began from then carried.
        if (fileMark.kind != FileMark::Kind::value) {
            return true;
        }
        const std::optional<std::string> identity = firstPageIdentity(fileSize, file);
        return identity && *identity == fileMark.value;
    }
    switch (fileMark.kind) {
    case FileMark::Kind::value:
        return fileMark.value == m_marks->before || fileMark.value == m_marks->after;
    case FileMark::Kind::none:
        return m_marks->before.empty();
    case FileMark::Kind::unknown:
        // A file torn by the save that gave it its first mark (the mark's table new in it) may not tell one.
        return m_marks->before.empty();
    }
    return false;
}

std::optional<RollbackJournal::FileMark> RollbackJournal::markRestored(std::int64_t fileSize,
                                                                       const FileReader& file) const {
    if (m_marks) {
        return m_marks->before.empty() ? FileMark{FileMark::Kind::none, {}}
                                       : FileMark{FileMark::Kind::value, m_marks->before};
    }
    if (std::optional<std::string> identity = firstPageIdentity(fileSize, file)) {
        return FileMark{FileMark::Kind::value, std::move(*identity)};
    }
    return std::nullopt;
}

std::optional<std::string> RollbackJournal::firstPageIdentity(std::int64_t fileSize, const FileReader& file) const {
    const std::optional<std::string> page = m_firstPage ? m_firstPage : firstPageLeftAlone(fileSize, file);
    if (!page) {
        return std::nullopt;
    }
    const std::optional<std::string_view> statement = viewOnFirstPage(*page, identityView);
    return statement ? identityIn(*statement) : std::nullopt;
}

std::optional<std::string> RollbackJournal::firstPageLeftAlone(std::int64_t fileSize, const FileReader& file) const {
    if (m_firstPage || !m_readable || m_originalPageCount == 0 || fileSize < std::int64_t{m_pageSize}) {
        return std::nullopt;
    }
    std::optional<std::string> page = file(0, m_pageSize);
    static constexpr char databaseMagic[] = "SQLite format 3";
    if (!page || page->size() < m_pageSize || std::memcmp(page->data(), databaseMagic, sizeof databaseMagic) != 0) {
        return std::nullopt;
    }
    const std::uint32_t stored = static_cast<std::uint32_t>(static_cast<unsigned char>((*page)[16])) << 8 |
                                 static_cast<unsigned char>((*page)[17]);
    // The page count (at 28) holds only while the counter that validates it (at 92) is the file's change counter (24).
    if ((stored == 1 ? 65536 : stored) != m_pageSize || bigEndian(*page, 24) != bigEndian(*page, 92) ||
        bigEndian(*page, 28) != m_originalPageCount) {
        return std::nullopt;
    }
    return page;
}

bool RollbackJournal::countFits(std::int64_t fileSize, const FileReader& file) const {
    std::optional<std::uint32_t> counter;
    std::optional<std::uint32_t> pageSize;
    if (fileSize >= 100) {
        const std::optional<std::string> header = file(0, 100);
        if (!header || header->size() < 100) {
            return false;
        }
        counter = bigEndian(*header, 24);
        const std::uint32_t stored = static_cast<std::uint32_t>(static_cast<unsigned char>((*header)[16])) << 8 |
                                     static_cast<unsigned char>((*header)[17]);
        pageSize = stored == 1 ? 65536 : stored;
    }
    if (m_originalPageCount == 0) {
        return !counter || *counter <= 1;
    }
    // A write that never changed the first page began from the file's own.
    if (!m_firstPage) {
        return firstPageLeftAlone(fileSize, file).has_value();
    }
    if (!counter) {
        return false;
    }
    const std::uint32_t before = bigEndian(*m_firstPage, 24);
    if (*counter == before) {
        return file(0, m_pageSize) == m_firstPage;
    }
    return *counter == before + 1 && pageSize == m_pageSize;
}
