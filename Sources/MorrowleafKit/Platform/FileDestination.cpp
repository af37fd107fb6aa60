#include "Platform/FileDestination.h"

#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

// How every SQLite database file begins, and the write-ahead log and the rollback journal SQLite keeps beside one: the
// log's magic number in either of its byte orders, big-endian, and the journal's eight bytes.
constexpr std::string_view databaseHeader{"SQLite format 3\0", 16};
constexpr std::string_view logHeaders[] = {"\x37\x7F\x06\x82", "\x37\x7F\x06\x83"};
constexpr std::string_view journalHeader{"\xD9\xD5\x05\xF9\x20\xA1\x63\xD7", 8};

// Whether `name` in `folder` is a link that resolves, itself or through further links, through one of /proc's links
// to what a process has open (/proc/<pid>/fd/<n>; /dev/stdout and /dev/fd/<n> lead there). Such a link names no file
// of its own: replacing it would replace a link the system or someone else relies on, and writing through it would
// write into whatever that descriptor has open, a terminal or another program's file.
bool isLinkIntoProc(int folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode)) {
        return false;
    }
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_NO_MAGICLINKS;
    const FileDescriptor resolved(static_cast<int>(::syscall(SYS_openat2, folder, name.c_str(), &how, sizeof how)));
    // Before Linux 5.6 (ENOSYS) such a link is judged by what it leads to, as any other.
    if (resolved.get() >= 0 || errno != ELOOP) {
        return false;
    }
    // Too many links in a row fail any open; only a link into /proc fails just the one that refuses those.
    const FileDescriptor followed(::openat(folder, name.c_str(), O_PATH | O_CLOEXEC));
    return followed.get() >= 0;
}

// What lies at a name in a folder, links followed, judged by one descriptor: first one that opens nothing for real (a
// FIFO or a device is never opened), then, for a regular file that is no open store's, the very file reopened from it
// for reading without waiting (FileOpening::reopen), so that what is read is what was judged. A file of an open store
// is never opened again: closing any descriptor of a file ends every lock this process holds on it, SQLite's among
// them.
struct FoundFile {
    // `onDisk` is where it lies now; `name` is the name it is judged under.
    FoundFile(int folder, const std::string& onDisk, const std::string& name) {
        const FileDescriptor path(::openat(folder, onDisk.c_str(), O_PATH | O_CLOEXEC));
        exists = path.get() >= 0 && ::fstat(path.get(), &status) == 0;
        openStore =
            OpenStoreFiles::refusal(folder, name, exists ? std::optional(FileIdentity::of(status)) : std::nullopt);
        if (exists && !openStore && S_ISREG(status.st_mode)) {
            file.reset(FileOpening::reopen(path.get(), folder, onDisk, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
            if (file.get() < 0) {
                readError = errno;
            }
        }
    }

    bool exists = false;
    struct stat status {};
    // Why it is a file of a store open in this process, by its name or by the file.
    std::optional<std::string> openStore;
    // Open for reading: a regular file that is no open store's, where this process may read it.
    FileDescriptor file;
    // Why a regular file that is no open store's could not be opened for reading.
    int readError = 0;
};

// What a file holds, as far as SQLite's files go.
enum class Content { other, database, writeAheadLog, rollbackJournal, unreadable };

struct Judged {
    Content content = Content::other;
    // Why it could not be read, for `unreadable`.
    int error = 0;
};

// By the first bytes of a regular file: a file of an open store is taken for a database unread, and one that cannot be
// read is not taken for harmless.
Judged contentOf(const FoundFile& found) {
    if (found.openStore) {
        return {Content::database};
    }
    if (!found.exists || !S_ISREG(found.status.st_mode)) {
        return {};
    }
    if (found.file.get() < 0) {
        return {Content::unreadable, found.readError};
    }
    char bytes[databaseHeader.size()];
    ssize_t count = 0;
    do {
        count = ::pread(found.file.get(), bytes, sizeof bytes, 0);
    } while (count < 0 && errno == EINTR);
    if (count < 0) {
        return {Content::unreadable, errno};
    }
    const std::string_view first(bytes, static_cast<std::size_t>(count));
    if (first == databaseHeader) {
        return {Content::database};
    }
    for (const std::string_view header : logHeaders) {
        if (first.starts_with(header)) {
            return {Content::writeAheadLog};
        }
    }
    if (first.starts_with(journalHeader)) {
        return {Content::rollbackJournal};
    }
    return {};
}

// A refusal for `reason`, which names no file.
FileDestination::Refusal refusedFor(std::string reason, bool isOpenStoreFile = false) {
    FileDestination::Refusal refusal;
    refusal.isOpenStoreFile = isOpenStoreFile;
    refusal.reason = std::move(reason);
    return refusal;
}

std::string unreadableReason(int error) {
    return "cannot be read to tell whether it is an SQLite database or its journal (" +
           std::string(std::strerror(error)) + ")";
}

// The name of the database whose -wal, -shm or -journal `name` is, spelled as `name` spells it: the suffix compared
// without regard to case, as a file system that ignores case compares it ("O.DB-JOURNAL" is "o.db-journal" there);
// the database's own name is looked up as it stands, which such a file system does the same way.
std::optional<std::string> databaseNamed(const std::string& name, const std::string& suffix) {
    const std::string folded = Text::caseFolded(suffix);
    // A letter of the suffix may take more bytes in another case, or folded from another letter.
    const std::size_t longest = std::min(name.size() - 1, 4 * suffix.size());
    for (std::size_t length = suffix.size(); length <= longest; ++length) {
        const std::size_t start = name.size() - length;
        // Only where a character begins in UTF-8.
        if ((static_cast<unsigned char>(name[start]) & 0xC0) != 0x80 &&
            Text::caseFolded(std::string_view(name).substr(start)) == folded) {
            return name.substr(0, start);
        }
    }
    return std::nullopt;
}

// Why `name` in `folder` is the name of one of the journals of an SQLite database beside it (or of a file beside it
// that cannot be read to tell), whatever lies under the name itself.
std::optional<FileDestination::Refusal> journalNameReason(int folder, const std::string& name) {
    for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
        if (suffix.empty() || name.size() <= suffix.size()) {
            continue;
        }
        const std::optional<std::string> database = databaseNamed(name, suffix);
        if (!database) {
            continue;
        }
        const Judged beside = contentOf(FoundFile(folder, *database, *database));
        if (beside.content != Content::database && beside.content != Content::unreadable) {
            continue;
        }
        const auto reason = [&](const std::string& named) {
            return beside.content == Content::database
                       ? "it is named as the " + suffix + " file of the SQLite database " + named + " beside it"
                       : "it is named as the " + suffix + " file of " + named + " beside it, which " +
                             unreadableReason(beside.error);
        };
        FileDestination::Refusal refusal = refusedFor(reason(*database));
        refusal.drawnReason = reason(Text::isolated(*database));
        return refusal;
    }
    return std::nullopt;
}

// Why `name` in `folder` is an SQLite database's, `found` being what lies there: the database itself, named as one of
// its journals beside it, a log or a journal by what it holds, or a file that cannot be read to tell.
std::optional<FileDestination::Refusal> databaseReason(int folder, const std::string& name, const FoundFile& found) {
    const Judged judged = contentOf(found);
    if (judged.content == Content::database) {
        return refusedFor("it is an SQLite database");
    }
    if (std::optional<FileDestination::Refusal> refusal = journalNameReason(folder, name)) {
        return refusal;
    }
    switch (judged.content) {
    case Content::writeAheadLog:
        return refusedFor("it is the write-ahead log of an SQLite database");
    case Content::rollbackJournal:
        return refusedFor("it is the rollback journal of an SQLite database");
    case Content::unreadable:
        return refusedFor("it " + unreadableReason(judged.error));
    case Content::database:
    case Content::other:
        break;
    }
    return std::nullopt;
}

// The judgement of the name `name` in `folder`, by what lies under `onDisk` there (the name itself, or what it held a
// moment ago).
std::optional<FileDestination::Refusal> judge(int folder, const std::string& onDisk, const std::string& name) {
    if (isLinkIntoProc(folder, onDisk)) {
        return refusedFor("it is a link to a process's open file under /proc");
    }
    FoundFile found(folder, onDisk, name);
    if (found.exists) {
        if (const std::optional<std::string> kind = FileOpening::kindOfFile(found.status.st_mode)) {
            return refusedFor("it is " + *kind + ", not a regular file");
        }
    }
    if (found.openStore) {
        return refusedFor(std::move(*found.openStore), true);
    }
    return databaseReason(folder, name, found);
}

} // namespace

FileDestination::FileDestination(const std::filesystem::path& path) : m_name(path.filename().string()) {
    if (m_name.empty() || m_name == "." || m_name == "..") {
        m_error = EISDIR;
        return;
    }
    // The kernel follows the path as any open does: links first, then "..".
    const std::filesystem::path folderPath = path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    m_folder.reset(::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.get() < 0) {
        m_error = errno;
    }
}

FileDestination::FileDestination(int folder, std::string name) : m_name(std::move(name)) {
    if (m_name.empty() || m_name == "." || m_name == ".." || m_name.find('/') != std::string::npos) {
        m_error = EISDIR;
        return;
    }
    m_folder.reset(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (m_folder.get() < 0) {
        m_error = errno;
    }
}

std::optional<FileDestination::Refusal> FileDestination::refusal() const {
    return judge(m_folder.get(), m_name, m_name);
}

std::optional<FileDestination::Refusal> FileDestination::refusalOf(const std::string& held) const {
    return judge(m_folder.get(), held, m_name);
}

std::optional<std::string> FileDestination::databaseRefusal() const {
    std::optional<Refusal> refusal = databaseReason(m_folder.get(), m_name, FoundFile(m_folder.get(), m_name, m_name));
    return refusal ? std::optional(std::move(refusal->reason)) : std::nullopt;
}

std::optional<std::string> FileDestination::journalNameRefusal() const {
    std::optional<Refusal> refusal = journalNameReason(m_folder.get(), m_name);
    return refusal ? std::optional(std::move(refusal->reason)) : std::nullopt;
}

std::optional<FileDestination::Refusal> FileDestination::refusal(const std::filesystem::path& path) {
    const FileDestination destination(path);
    if (destination.error() != 0) {
        return std::nullopt;
    }
    return destination.refusal();
}

bool FileDestination::mayHoldSqliteData(int folder, const std::string& name) {
    return contentOf(FoundFile(folder, name, name)).content != Content::other;
}
