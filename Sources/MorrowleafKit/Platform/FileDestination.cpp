#include "Platform/FileDestination.h"

#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/Text.h"

#include <cerrno>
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

// How every SQLite database file begins.
constexpr std::string_view sqliteHeader{"SQLite format 3\0", 16};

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
// FIFO or a device is never opened), then, for a regular file that is no open store's, one reopened from it for reading
// without waiting, so that what is read is what was judged (through /proc, without which it is not read). A file of an
// open store is never opened again: closing any descriptor of a file ends every lock this process holds on it, SQLite's
// among them.
struct FoundFile {
    // `onDisk` is where it lies now; `name` is the name it is judged under.
    FoundFile(int folder, const std::string& onDisk, const std::string& name) {
        const FileDescriptor path(::openat(folder, onDisk.c_str(), O_PATH | O_CLOEXEC));
        exists = path.get() >= 0 && ::fstat(path.get(), &status) == 0;
        openStore =
            OpenStoreFiles::refusal(folder, name, exists ? std::optional(FileIdentity::of(status)) : std::nullopt);
        if (exists && !openStore && S_ISREG(status.st_mode)) {
            file.reset(::open(("/proc/self/fd/" + std::to_string(path.get())).c_str(),
                              O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        }
    }

    bool exists = false;
    struct stat status {};
    // Why it is a file of a store open in this process, by its name or by the file.
    std::optional<std::string> openStore;
    // Open for reading: a regular file that is no open store's, where this process may read it.
    FileDescriptor file;
};

bool hasSqliteHeader(int file) {
    char bytes[sqliteHeader.size()];
    ssize_t count = 0;
    do {
        count = ::pread(file, bytes, sizeof bytes, 0);
    } while (count < 0 && errno == EINTR);
    return count == static_cast<ssize_t>(sizeof bytes) && std::string_view(bytes, sizeof bytes) == sqliteHeader;
}

// Whether it is an SQLite database: a file of an open store is taken for one unread.
bool isDatabase(const FoundFile& found) {
    return found.openStore || (found.file.get() >= 0 && hasSqliteHeader(found.file.get()));
}

// A refusal for `reason`, which names no file.
FileDestination::Refusal refusedFor(std::string reason, bool isOpenStoreFile = false) {
    FileDestination::Refusal refusal;
    refusal.isOpenStoreFile = isOpenStoreFile;
    refusal.reason = std::move(reason);
    return refusal;
}

// Why `name` in `folder` is an SQLite database's, `found` being what lies there: the database itself, or named as one
// of its journals beside it.
std::optional<FileDestination::Refusal> databaseReason(int folder, const std::string& name, const FoundFile& found) {
    if (isDatabase(found)) {
        return refusedFor("it is an SQLite database");
    }
    for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
        if (suffix.empty() || name.size() <= suffix.size() || !name.ends_with(suffix)) {
            continue;
        }
        const std::string database = name.substr(0, name.size() - suffix.size());
        if (isDatabase(FoundFile(folder, database, database))) {
            const auto reason = [&](const std::string& named) {
                return "it is named as the " + suffix + " file of the SQLite database " + named + " beside it";
            };
            FileDestination::Refusal refusal = refusedFor(reason(database));
            refusal.drawnReason = reason(Text::isolated(database));
            return refusal;
        }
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

std::optional<FileDestination::Refusal> FileDestination::refusal(const std::filesystem::path& path) {
    const FileDestination destination(path);
    if (destination.error() != 0) {
        return std::nullopt;
    }
    return destination.refusal();
}

bool FileDestination::isSqliteDatabase(int folder, const std::string& name) {
    return isDatabase(FoundFile(folder, name, name));
}
