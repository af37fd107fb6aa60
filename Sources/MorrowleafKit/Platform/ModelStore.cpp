#include "Platform/ModelStore.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileDestination.h"
#include "Platform/FileIdentity.h"
#include "Platform/FileLockHolder.h"
#include "Platform/FileOpening.h"
#include "Platform/JournalGuard.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/PrivateCopy.h"
#include "Platform/RollbackJournal.h"
#include "Platform/SqliteDatabase.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* sqlType(ModelColumnType type) {
    switch (type) {
    case ModelColumnType::text:
    case ModelColumnType::uuid:
        return "TEXT";
    case ModelColumnType::integer:
    case ModelColumnType::boolean:
        return "INTEGER";
    case ModelColumnType::real:
    case ModelColumnType::instant:
        return "REAL";
    case ModelColumnType::bytes:
        return "BLOB";
    }
    return "BLOB";
}

// Unique columns stay nullable in SQL: a save parks changed unique values at NULL on their way to their
// new values. The context never stores NULL in a field that is not optional.
std::string createTableStatement(const ModelClass& modelClass) {
    std::string sql = "CREATE TABLE IF NOT EXISTS \"" + modelClass.name() + "\" (\"_id\" INTEGER PRIMARY KEY";
    for (const ModelColumn& column : modelClass.columns()) {
        sql += ", \"" + column.name + "\" " + sqlType(column.type);
        if (column.isUnique) {
            sql += " UNIQUE";
        } else if (!column.isOptional) {
            sql += " NOT NULL";
        }
    }
    return sql + ")";
}

std::string selectStatement(const ModelClass& modelClass) {
    std::string sql = "SELECT \"_id\"";
    for (const ModelColumn& column : modelClass.columns()) {
        sql += ", \"" + column.name + "\"";
    }
    return sql + " FROM \"" + modelClass.name() + "\"";
}

ModelStoreError journalRefusedAtStart(const ModelStoreError& error);

// What a person can do about a damaged store file at `file` (its full path; empty when unknown). Damage the program
// meets is most often a file moved or copied alone in the moment a change was being saved: the journal that mends it
// stayed where the file was. What lies beside the file is named: a -wal the file was read with may be the damage
// itself, and a -journal left there mended nothing, so the one that might lies elsewhere.
std::string whatMendsDamage(const std::string& file) {
    const std::string name = file.empty() ? std::string() : std::filesystem::path(file).filename().string();
    const auto liesBeside = [&](const char* suffix) {
        struct stat status {};
        return !file.empty() && ::lstat((file + suffix).c_str(), &status) == 0 && status.st_size > 0;
    };
    std::string step = ". This happens to a file moved or copied in the moment a change was being saved to it, or "
                       "copied then by a backup tool.";
    if (liesBeside("-wal")) {
        step += " " + file +
                "-wal lies beside it, and the file was read with it: if it came from another copy of the "
                "file or from an earlier state of it (brought by a copy, a restore or a folder sync), move it out of "
                "that folder and start again, and the file is read alone.";
    }
    const std::string journal =
        "a file named " + (name.empty() ? std::string("like it with -journal at the end") : name + "-journal");
    if (liesBeside("-journal")) {
        step += " " + file +
                "-journal lies beside it, but it holds nothing that mends the file. If a whole -journal "
                "of that name was left in the folder the file came from, put it in place of this one and start "
                "again: the start then mends the file.";
    } else {
        step += " If " + journal +
                " was left in the folder the file came from, put it beside the file and start again: the start then "
                "mends the file.";
    }
    // A -journal of another program's change, moved out, leaves that change half made: put back, only an SQLite
    // program undoes it, which Quillory does not where nothing tells whose the journal is.
    step += " If you moved " + journal +
            " out of this folder, and another program (the sqlite3 tool, a script, a database browser) was changing "
            "the file when it stopped, put the -journal back beside it and open the file once in that program, or in "
            "any SQLite tool: that undoes the program's unfinished change, and then start again.";
    return step + " Otherwise put back another backup of it, or move it out of its folder to start a new store there. "
                  "It was left as it is";
}

// While a file is being opened, only a file that is no database or a damaged one has a case of its own;
// everything else means the store cannot be opened. `what` says what failed: SQLite's words follow it alone. `file` is
// the store file's full path, for what a person can do about damage.
ModelStoreError openingError(const ModelStoreError& error, const std::string& what, const std::string& file = {}) {
    if (error.errorCase() == ModelStoreError::Case::foreignJournal && error.refusedJournal()) {
        return journalRefusedAtStart(error);
    }
    if (error.errorCase() == ModelStoreError::Case::lockedElsewhere) {
        return ModelContainer::keptBusyAtTheStart(error, what);
    }
    auto errorCase = error.errorCase();
    // What a person can do about it, where that is plain.
    std::string step;
    switch (errorCase) {
    case ModelStoreError::Case::notADatabase:
        step = ". Move it out of its folder to start a new store there, or put back a copy of it from a backup; it "
               "was left as it is";
        break;
    case ModelStoreError::Case::damaged:
        step = whatMendsDamage(file);
        break;
    case ModelStoreError::Case::storageFull:
        step = ". Make room on its disk and start again";
        break;
    case ModelStoreError::Case::cannotOpen:
        if (error.sqliteCode() != 0) {
            step = ". Make sure that Quillory may read and write it and its folder, and start again";
        }
        break;
    default:
        break;
    }
    if (errorCase != ModelStoreError::Case::notADatabase && errorCase != ModelStoreError::Case::damaged) {
        errorCase = ModelStoreError::Case::cannotOpen;
    }
    return ModelStoreError(errorCase,
                           what + ": " + (error.sqliteDetail().empty() ? error.message() : error.sqliteDetail()) + step,
                           error.sqliteCode());
}

// A URI naming the file, with SQLite's query options: every byte outside the unreserved set is percent-encoded.
std::string fileURI(const std::string& path, const std::string& options) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const char character : path) {
        const auto byte = static_cast<unsigned char>(character);
        if (std::isalnum(byte) != 0 || byte == '/' || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
            uri += character;
        } else {
            uri += '%';
            uri += hex[byte >> 4];
            uri += hex[byte & 0x0F];
        }
    }
    return uri + "?" + options;
}

// A file-size limit (ulimit -f) ends the process at the write that meets it; ignored, that write fails and the save
// reports a full disk. A handler someone else installed is left alone.
void ignoreFileSizeSignal() {
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
        ::signal(SIGXFSZ, SIG_IGN);
    }
}

// A file with a -wal but no index is read as a private copy up to this size; a larger one only on the writing
// connection.
constexpr std::uint64_t maximumCopiedSize = std::uint64_t{512} << 20;

// Whether `journal` belongs where no store file lies, or an empty one (no mark, nothing to read): only the journal of
// the save that was making a file does, which SQLite may remove as it makes the file anew.
bool belongsToNoFile(const RollbackJournal& journal) {
    return journal.belongsTo(0, {}, {RollbackJournal::FileMark::Kind::none, {}});
}

// The journal SQLite would roll back at `name`: absent when nothing lies there or it rolls nothing back. Only a regular
// file is opened, never waited on; one that cannot be read is not taken for harmless (`unreadable`, with its errno).
// `size` is what the file opened holds (-1 when none is there).
std::optional<RollbackJournal> journalAt(const std::string& name, int& unreadable, off_t* size = nullptr) {
    unreadable = 0;
    if (size != nullptr) {
        *size = -1;
    }
    const FileDescriptor journal(FileOpening::openRegular(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (journal.get() < 0 || ::fstat(journal.get(), &status) != 0) {
        unreadable = errno == ENOENT ? 0 : errno;
        return std::nullopt;
    }
    if (size != nullptr) {
        *size = status.st_size;
    }
    // Measured as SQLite's own file system measures it by default (a disk that overwrites safely).
    return RollbackJournal::read(journal.get(), RollbackJournal::powerSafeSectorSize);
}

// Whether the write-ahead log at `name` holds changes (frames past its header), which an opening of an empty file
// beside it deletes; one that cannot be read may.
bool logHoldsChanges(const std::string& name, int& unreadable) {
    unreadable = 0;
    const FileDescriptor log(FileOpening::openRegular(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (log.get() < 0 || ::fstat(log.get(), &status) != 0) {
        unreadable = errno == ENOENT ? 0 : errno;
        return unreadable != 0;
    }
    constexpr off_t logHeaderSize = 32;
    return status.st_size > logHeaderSize;
}

// The refusal of a start at `path` where the store file is missing or empty (`what` says which) and `left` lies beside
// it, left by the store that was there: SQLite would remove it and begin a new store, and the file it belongs to could
// never be mended, or have its changes, again.
ModelStoreError leftBehind(const std::string& path, const std::string& what, const std::string& left, bool isLog) {
    const std::string holds = isLog ? "holding changes that an earlier version of Quillory saved into the store that "
                                      "was there"
                                    : "left by a save that was cut short (Quillory or the computer stopped in the "
                                      "middle of saving a change) on the store that was there";
    const std::string mends = isLog ? "the start then takes those changes into the file"
                                    : "the start then undoes the half-made save, which mends the file";
    return ModelStoreError(
        ModelStoreError::Case::cannotOpen,
        "Opening the store at " + path + " failed: " + what + ", but " + left + " lies there, " + holds +
            ": that store file was moved, renamed or deleted without it. Quillory made no new store "
            "there, which would have removed it. Put the store file back at " +
            path + ", with " + left + " beside it, and start again: " + mends +
            ". To begin a new, empty store there instead, move " + left + " out of that folder first");
}

// What a person can do where nothing tells whether the -journal at `journal` belongs to the store file beside it: it
// may be another SQLite program's change to this very file, cut short, which any SQLite program's next opening undoes
// (and only then may the file be used), or it came with a copy, a backup or another file, and undoing it would set
// the file back. Which it is, the person knows.
std::string whenNothingTellsWhoseJournal(const std::string& journal) {
    return " If another program (the sqlite3 tool, a script, a database browser) was changing this file when it "
           "stopped, open the file once in that program, or in any SQLite tool, with " +
           journal +
           " beside it: that undoes the program's unfinished change, and then start again. If the -journal came with a "
           "copy or a backup of the file, or from another file, move it out of that folder and start again";
}

// The refusal of a start where SQLite was not let roll back the -journal beside the store file.
ModelStoreError journalRefusedAtStart(const ModelStoreError& error) {
    using Reason = ModelStoreError::RefusedJournal::Reason;
    const ModelStoreError::RefusedJournal& refused = *error.refusedJournal();
    const std::string& journal = refused.path;
    std::string path = journal;
    for (const std::string suffix : {"-journal", "-wal"}) {
        if (journal.ends_with(suffix)) {
            path = journal.substr(0, journal.size() - suffix.size());
        }
    }
    const std::string cutSave = "left by a save that was cut short (Quillory or the computer stopped in the middle of "
                                "saving a change)";
    const std::string keep = " To keep the file as it is, move " + journal + " out of that folder and start again.";
    const std::string elsewhere =
        " If the file that save was made on is somewhere else (moved away without its -journal, or used under another "
        "name), put that file back at " +
        path +
        " in place of this one (keep this one elsewhere if you may want it) and start again: the start then undoes the "
        "half-made save, which mends it";
    std::string said;
    switch (refused.reason) {
    case Reason::notTheFilesOwn:
        said = journal + " lies beside it, " + cutSave +
               ", but it does not belong to the file as it is now: the file was changed, replaced or put back from a "
               "backup since that save, or the -journal is another file's. Quillory left both as they are: undoing "
               "that save over this file would damage it or undo later changes." +
               keep + elsewhere;
        break;
    case Reason::ownerUnknown:
        said = journal +
               " lies beside it, the journal of a change that another SQLite program (or an earlier version of "
               "Quillory) was making when it stopped. It carries no mark of Quillory's, and nothing tells whether it "
               "belongs to this file as it is now. Quillory undid nothing with it and changed neither file." +
               whenNothingTellsWhoseJournal(journal);
        break;
    case Reason::wouldDamage:
        said = journal + " lies beside it, " + cutSave +
               ", but undoing that save, tried first on a copy, leaves the file damaged (" + refused.detail +
               "): it does not belong to the file as it is now. Quillory left both as they are." + keep + elsewhere;
        break;
    case Reason::unreadable:
        said = journal + " lies beside it, the journal of a save that was cut short, but it cannot be read (" +
               refused.detail +
               "), so nothing tells whether it belongs to the file. Quillory left both as they are. Make it readable "
               "for you and start again, and the start judges it then. If it came with a copy or a backup of the "
               "file, or from another file, move it out of that folder and start again";
        break;
    case Reason::untried:
        said = journal + " lies beside it, " + cutSave +
               ". Quillory undoes such a save on a copy of the two in the temporary folder first, to be sure it leaves "
               "the file sound, and that could not be done (" +
               refused.detail +
               "). Quillory left both as they are. Make room in the temporary folder (or name another in TMPDIR) and "
               "start again";
        break;
    case Reason::incomplete:
        said = journal + " lies beside it, " + cutSave +
               ", and it is this file's, but it is incomplete: it ends before the pages its header says it keeps, as "
               "a copy stopped before its end leaves it. Quillory cannot undo that save with it, which would undo only "
               "part of the save, and left both as they are. If the whole -journal is still in the folder the file "
               "came from, put it in place of this one and start again: the start then undoes the half-made save, "
               "which mends the file. Otherwise put back a backup of the store at " +
               path +
               " (and move this -journal out of that folder), or move both out of the folder to start a new store "
               "there: moved out alone, this -journal leaves the file as the cut save left it, which may hold part of "
               "that save";
        break;
    case Reason::namesAnotherFile:
        said = journal +
               " lies beside it, the journal of a change that was cut short, but it ends with the name of "
               "another file: SQLite writes one in a change to several files at once, and deletes the file "
               "it names once it has undone the change. Quillory's saves never write such a name: another "
               "program wrote it, or it was made up. Quillory undid nothing with it, not even on a copy, and "
               "changed neither file nor the file it names." +
               whenNothingTellsWhoseJournal(journal);
        break;
    case Reason::writeAheadLog:
        said = journal +
               " lies beside it, an SQLite write-ahead log, but the store keeps every change in its file itself and "
               "has no such log: this one was made on another copy of the file or on an earlier state of it (by an "
               "SQLite tool, or by an earlier version of Quillory), and a copy, a restore or a folder sync put it "
               "there. Taken in, it would set saved changes back or damage the file. Quillory left both as they are. "
               "Move " +
               journal + " out of that folder and start again: the store then opens as its file holds it";
        break;
    }
    ModelStoreError refusal(ModelStoreError::Case::cannotOpen, "Opening the store at " + path + " failed: " + said,
                            error.sqliteCode());
    refusal.setRefusedJournal(refused);
    return refusal;
}

// Why a start cannot put the store back into rollback mode: `holder` keeps it open in write-ahead-log mode. Earlier
// versions of Quillory kept their stores so, and are told as such by the name they run under; anything else (an SQLite
// tool, a database browser) is named as it is.
std::string keptInWriteAheadLogAtTheStart(const std::optional<FileLockHolder>& holder) {
    std::string name;
    if (holder) {
        std::transform(holder->name.begin(), holder->name.end(), std::back_inserter(name),
                       [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    }
    if (name.starts_with("quillory")) {
        return "it was last saved by an earlier version of Quillory, and " + FileLockHolder::anotherProgram(holder) +
               " has it open, most likely that earlier version. It can be brought up to date only while nothing else "
               "has it open: quit that program (Ctrl+Q in Quillory) and start again. It was left as it is";
    }
    return "it is in write-ahead-log mode, and " + FileLockHolder::anotherProgram(holder) +
           " has it open in that mode, which keeps changes in a -wal file beside it. Quillory keeps every change in "
           "the store file itself, and can switch the file back only while nothing else has it open: close the store "
           "in that program, or quit that program, and start again. It was left as it is";
}

// The stores open in this process, for an end that closes none. Never destroyed: exit() destroys what was made after
// its handler was set up before it runs that handler.
std::set<ModelContainer*>& openContainers() {
    static auto* const containers = new std::set<ModelContainer*>();
    return *containers;
}

} // namespace

std::string ModelSchemaVersion::text() const {
    return std::to_string(majorNumber) + "." + std::to_string(minorNumber) + "." + std::to_string(patchNumber);
}

std::int64_t ModelSchemaVersion::storedValue() const {
    return std::int64_t{majorNumber} * 1'000'000 + std::int64_t{minorNumber} * 1'000 + patchNumber;
}

ModelSchema::ModelSchema(ModelSchemaVersion version, std::vector<const ModelClass*> classes,
                         std::int32_t applicationIdentifier)
    : m_version(version), m_classes(std::move(classes)), m_applicationIdentifier(applicationIdentifier) {
    const auto inRange = [](int number) { return number >= 0 && number < 1000; };
    if (!inRange(m_version.majorNumber) || !inRange(m_version.minorNumber) || !inRange(m_version.patchNumber) ||
        m_version.storedValue() == 0) {
        throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                              "The schema version " + m_version.text() + " is out of range");
    }
    std::set<std::string> names;
    for (const ModelClass* modelClass : m_classes) {
        if (modelClass == nullptr || !names.insert(modelClass->name()).second) {
            throw ModelStoreError(ModelStoreError::Case::invalidOperation,
                                  "The schema lists a model class twice or a null class");
        }
    }
}

ModelConfiguration ModelConfiguration::onDisk(std::string name, std::filesystem::path location) {
    return ModelConfiguration(std::move(name), std::move(location));
}

ModelConfiguration ModelConfiguration::inMemory(std::string name) {
    return ModelConfiguration(std::move(name), std::nullopt);
}

ModelContainer::ModelContainer(ModelSchema schema, ModelConfiguration configuration)
    : m_schema(std::move(schema)), m_configuration(std::move(configuration)) {
    FileOpening::takeRefusal();
    try {
        open();
    } catch (const ModelStoreError& error) {
        m_mainContext.reset();
        m_database.reset();
        // SQLite only says it could not open a file: one that was no regular file when it came to open it (the store,
        // or its -journal, -wal or -shm) is named with what it is, as the check before opening names it.
        const std::optional<FileOpening::Refusal> refused = FileOpening::takeRefusal();
        if (refused && error.errorCase() == ModelStoreError::Case::cannotOpen && m_configuration.location()) {
            std::error_code failure;
            const std::filesystem::path location = std::filesystem::absolute(*m_configuration.location(), failure);
            throw notAStoreFile(location.string(), refused->path, refused->kind);
        }
        throw;
    }
}

// The context goes before the connection its statements belong to.
ModelContainer::~ModelContainer() {
    openContainers().erase(this);
    leaveWriteAheadLog();
    m_mainContext.reset();
    m_database.reset();
}

void ModelContainer::settleBeforeEnd() {
    for (ModelContainer* container : openContainers()) {
        container->m_mainContext->saveNewMarkIfDue(true);
        container->leaveWriteAheadLog();
    }
}

// Another program may have switched the file to write-ahead logging since the last save, whether or not the connection
// has read it since: put back, its -wal and -shm go, and the file alone, copied, holds everything. Not where another
// file may lie at its name now, whose they would be; nor while another program has it open, whose they are.
void ModelContainer::leaveWriteAheadLog() noexcept {
    if (!m_database || m_configuration.isStoredInMemoryOnly()) {
        return;
    }
    try {
        if ((m_database->isWriteAheadLogged() || m_database->writesAheadToLog()) && !m_database->hasMoved()) {
            m_database->leaveWriteAheadLog();
        }
    } catch (const ModelStoreError&) {
    }
}

ModelStoreError ModelContainer::keptBusyAtTheStart(const ModelStoreError& error, const std::string& what) {
    // SQLite's "database is locked" says neither who nor what to do; the holder lets go in the end.
    return ModelStoreError(ModelStoreError::Case::cannotOpen,
                           what + ": " + FileLockHolder::anotherProgram(error.lockHolder()) +
                               " has it open and kept it busy for longer than Quillory waits. Start Quillory again "
                               "once that program has let go of it (quit that program if it does not), and the start "
                               "will work. It was left as it is",
                           error.sqliteCode());
}

ModelStoreError ModelContainer::notAStoreFile(const std::string& location, const std::string& file,
                                              const std::string& kind) {
    const std::string what =
        file == location ? "it is " + kind + ", not a store file" : file + " is " + kind + ", not a regular file";
    return ModelStoreError(ModelStoreError::Case::cannotOpen, "Opening the store at " + location + " failed: " + what +
                                                                  ". Move it out of that folder and start again");
}

void ModelContainer::checkFileKind(const std::filesystem::path& location) {
    if (const std::optional<std::string> kind = FileOpening::notRegularFile(location)) {
        throw notAStoreFile(location.string(), location.string(), *kind);
    }
    // SQLite keeps its files beside the store file itself, links resolved.
    std::error_code failure;
    std::filesystem::path file = std::filesystem::weakly_canonical(location, failure);
    if (failure) {
        file = location;
    }
    for (const std::string& suffix : OpenStoreFiles::storeFileSuffixes) {
        if (suffix.empty()) {
            continue;
        }
        const std::string beside = file.string() + suffix;
        if (const std::optional<std::string> kind = FileOpening::notRegularFile(beside)) {
            throw notAStoreFile(location.string(), beside, *kind);
        }
    }
}

// What a start refuses before SQLite makes or opens anything: a store named as the journal of a database beside it, a
// folder the journal of each save cannot be made in, and a missing file whose journal or log still lies at its name.
void ModelContainer::checkPlace(const std::filesystem::path& location) {
    const std::string path = location.string();
    std::error_code failure;
    std::filesystem::path file = std::filesystem::weakly_canonical(path, failure);
    if (failure) {
        file = path;
    }
    const FileDestination place(file);
    if (place.error() == 0) {
        if (const std::optional<std::string> reason = place.journalNameRefusal()) {
            throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                  "Opening the store at " + path + " failed: " + *reason +
                                      ". SQLite would take a store made there for a file of that database, and the "
                                      "database's next opening would remove or overwrite it. Name another file in the "
                                      "launch configuration's storeURL");
        }
    }
    // Judged on the folder as it was opened, where it opens, so that the look at the folder and at the file are one.
    const bool opened = place.error() == 0;
    const int at = opened ? place.folder() : AT_FDCWD;
    // SQLite makes the -journal beside the file for the moment each save writes: without it every change fails.
    const std::string folder = file.parent_path().string();
    if (::faccessat(at, opened ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0 && errno != ENOENT &&
        errno != ENOTDIR) {
        throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                              "Opening the store at " + path + " failed: Quillory may not make files in its folder " +
                                  folder + " (" + std::strerror(errno) +
                                  "), and each change is saved through a file made beside the store for that moment (" +
                                  file.filename().string() +
                                  "-journal). Make that folder writable for you, or move the store to a folder that "
                                  "is and name it in a launch configuration's storeURL, and start again. The store "
                                  "was left as it is");
    }
    struct stat status {};
    if (::fstatat(at, opened ? place.name().c_str() : file.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 ||
        errno != ENOENT) {
        return;
    }
    int unreadable = 0;
    const std::string journalName = file.string() + "-journal";
    const std::optional<RollbackJournal> journal = journalAt(journalName, unreadable);
    if ((journal && !belongsToNoFile(*journal)) || unreadable != 0) {
        throw leftBehind(path, "there is no store file there", journalName, false);
    }
    const std::string logName = file.string() + "-wal";
    if (logHoldsChanges(logName, unreadable)) {
        throw leftBehind(path, "there is no store file there", logName, true);
    }
}

// Under SQLite's shared lock, before the first read. Beside an empty file SQLite removes a -journal without reading it
// (and a -wal too): nothing a store moved away left may lie there. Any other -journal SQLite plays back only once the
// journal guard has judged it, at that read. The first read follows under the same lock, so that what was judged is
// what SQLite meets.
void ModelContainer::judgeWhatLiesBeside(const std::string& path) {
    if (!m_database->takeSharedLock(std::chrono::seconds(5))) {
        throw openingError(m_database->error(SQLITE_BUSY, "Opening"), "Opening the store at " + path + " failed");
    }
    // A journal another connection is writing is its own, and SQLite leaves it alone.
    if (m_database->isWrittenElsewhere()) {
        return;
    }
    const std::string fileName = m_database->fileName();
    const std::optional<std::int64_t> size = m_database->fileSize();
    int unreadable = 0;
    const std::string journalName = fileName + "-journal";
    const std::optional<RollbackJournal> journal = journalAt(journalName, unreadable);
    std::optional<ModelStoreError> refusal;
    if (unreadable == ENXIO) {
        // No regular file: named by what it is, as a look before opening names it.
        refusal = ModelStoreError(ModelStoreError::Case::cannotOpen, "Opening the store at " + path + " failed");
    } else if (size == 0 && (unreadable != 0 || (journal && !belongsToNoFile(*journal)))) {
        refusal = leftBehind(path, "the file there is empty", journalName, false);
    } else if (size == 0 && logHoldsChanges(fileName + "-wal", unreadable)) {
        refusal = leftBehind(path, "the file there is empty", fileName + "-wal", true);
    }
    if (refusal) {
        m_database->releaseLock();
        throw *refusal;
    }
}

void ModelContainer::open() {
    const bool inMemory = m_configuration.isStoredInMemoryOnly();
    std::string path = ":memory:";
    if (!inMemory) {
        // SQLite reads a name starting with "file:" as a URI with options of its own; an absolute path
        // never does, so the location is only ever a file name.
        std::error_code failure;
        path = std::filesystem::absolute(*m_configuration.location(), failure).string();
        if (failure || path.find('\0') != std::string::npos) {
            throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                  "Opening the store at " + m_configuration.location()->string() +
                                      " failed: the location is not a usable file path. Name the store file by its "
                                      "full path in the launch configuration's storeURL");
        }
        ignoreFileSizeSignal();
        // SQLite would take a device, a FIFO or a socket for an empty file and write to it.
        checkFileKind(path);
        checkPlace(path);
    }
    const std::string description = inMemory ? "the in-memory store " + m_configuration.name() : "the store at " + path;

    // Opening reads and writes nothing yet: SQLite only makes a missing file.
    try {
        // Through the journal guard, which judges every -journal SQLite would play back over the file, now or later.
        m_database = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                                                      inMemory ? nullptr : JournalGuard::fileSystemName());
        // An earlier version's store that is refused keeps its -wal as it was.
        m_database->setCheckpointOnClose(false);
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }

    // Whose file is it? Decided before anything is written. The writing connection's first read lays a -wal beside the
    // file over it (making a -shm beside it), and rolls back a -journal there, in either case writing to the file:
    // where one lies, or the file is in write-ahead-log mode (a store an earlier version kept so, or another program's
    // database), it is first looked at without being touched.
    FileInspection inspection;
    inspection.complete = false;
    if (!inMemory) {
        const std::string fileName = m_database->fileName();
        m_file.reset(::open(fileName.c_str(), O_PATH | O_CLOEXEC));
        if (m_database->hasMoved()) {
            // Something that is no store file took its place: named as a look before opening names it, for a start
            // again would meet it there.
            if (const std::optional<std::string> kind = FileOpening::notRegularFile(fileName)) {
                throw notAStoreFile(path, fileName, *kind);
            }
            throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                  "Opening " + description +
                                      " failed: its file was moved or replaced while it was being opened. Start again");
        }
        struct stat beside {};
        const bool hasLog = ::lstat((fileName + "-wal").c_str(), &beside) == 0;
        const bool hasJournal = ::lstat((fileName + "-journal").c_str(), &beside) == 0 && beside.st_size > 0;
        if (hasLog || hasJournal || m_database->isWriteAheadLogged()) {
            inspection = inspectUntouched(fileName, hasLog, hasJournal, description);
            checkOwnership(inspection, description);
        }
    }

    try {
        // Another process writing the same store makes us wait a while rather than fail at once.
        m_database->execute("PRAGMA busy_timeout = 5000");
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }
    // Read through SQLite's own locks, so that a save under way elsewhere is never read half done; a -journal that a
    // kill left is rolled back first, as any reader of the file would, once it is known to be the file's own.
    const auto playedBack = std::make_shared<bool>(false);
    if (!inMemory) {
        m_database->onPlayback([playedBack] { *playedBack = true; });
        judgeWhatLiesBeside(path);
    }
    if (!inspection.complete) {
        inspection = inspect(*m_database, description);
        checkOwnership(inspection, description);
    }

    try {
        if (!inMemory) {
            if (m_database->isReadOnly()) {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                      "the file cannot be written. Make it and its folder writable and start again");
            }
            switchToRollbackJournal();
            // EXTRA also syncs the folder once the journal is gone: a commit that returned stays after a power cut.
            m_database->execute("PRAGMA synchronous = EXTRA");
            // A save writes nothing to the file before its commit, and then its first page first: what a -journal a
            // cut save leaves is told to belong to the file by (RollbackJournal).
            m_database->execute("PRAGMA cache_spill = OFF");
        }
        m_defaultMaximumPageCount = m_database->queryInteger("PRAGMA max_page_count");
    } catch (const ModelStoreError& error) {
        if (error.errorCase() == ModelStoreError::Case::cannotOpen && error.sqliteCode() == 0) {
            throw ModelStoreError(error.errorCase(), "Opening " + description + " failed: " + error.message());
        }
        throw openingError(error, "Opening " + description + " failed");
    }

    const std::int64_t ownIdentifier = m_schema.applicationIdentifier();
    const bool needsStamp = ownIdentifier != 0 && inspection.storedApplicationIdentifier != ownIdentifier;
    const bool needsSaveMark = !inMemory && !inspection.hasSaveMark;
    const bool opensWithATransaction =
        !inspection.missingTables.empty() || inspection.storedVersion == 0 || needsStamp || needsSaveMark;
    try {
        if (opensWithATransaction) {
            m_database->beginWrite();
            // First of all, as in every save: it also makes the mark's table, so that no later save changes the schema.
            m_database->markSave();
            for (const ModelClass* modelClass : inspection.missingTables) {
                m_database->execute(createTableStatement(*modelClass));
            }
            // Numbers compiled into the program, not outside input.
            if (inspection.storedVersion == 0) {
                m_database->execute("PRAGMA user_version = " + std::to_string(m_schema.version().storedValue()));
            }
            if (needsStamp) {
                m_database->execute("PRAGMA application_id = " + std::to_string(ownIdentifier));
            }
            // A disk error after the commit point leaves the tables made.
            (void)m_database->commit();
        }
    } catch (const ModelStoreError& error) {
        if (m_database->isInTransaction()) {
            try {
                m_database->execute("ROLLBACK");
            } catch (const ModelStoreError&) {
            }
        }
        throw openingError(error, "Creating the tables of " + description + " failed");
    }

    const bool markAnewLater = !inMemory && !markAnewAtTheStart(opensWithATransaction || *playedBack);

    m_mainContext.reset(new ModelContext(*m_database, m_schema));
    if (!inMemory) {
        // Under the name SQLite resolved and keeps its journal beside.
        const std::string fileName = m_database->fileName();
        m_openFiles = OpenStoreFiles::add(fileName.empty() ? path : fileName);
        m_mainContext->m_whereItIs = [this] { return whereItIs(); };
        // Opened, the store is no earlier version's to keep as it was: a -wal another program leaves behind goes with
        // the last connection that closes.
        m_database->setCheckpointOnClose(true);
        openContainers().insert(this);
        markAnewWhereASaveLeftIt(markAnewLater);
    }
}

// A file whose last mark a save of another connection gave it (a copy of whose journal would fit it) is given a new one
// as after a save of the context's own, unless that connection does it meanwhile: it may be another copy of the
// program that saved a moment ago, whose end may come after the context's.
void ModelContainer::markAnewWhereASaveLeftIt(bool due) {
    try {
        if (due || m_database->needsNewMark()) {
            m_mainContext->saveNewMarkSoon(due);
        }
    } catch (const ModelStoreError&) {
        // The next start looks again.
    }
}

// A store an earlier version kept with a write-ahead log becomes one with a rollback journal, and so does one another
// program switched: SQLite merges what the -wal holds into the file and removes the -wal and -shm, which takes the file
// to itself for a moment. A program that has it open keeps it from that, and is named.
void ModelContainer::switchToRollbackJournal() {
    try {
        m_database->leaveWriteAheadLog();
    } catch (const ModelStoreError& error) {
        if (error.errorCase() != ModelStoreError::Case::keptInWriteAheadLog) {
            throw;
        }
        throw ModelStoreError(ModelStoreError::Case::cannotOpen, keptInWriteAheadLogAtTheStart(error.lockHolder()));
    }
}

// The file is given a new mark (SqliteDatabase::saveNewMark) after the opening's own first transaction or a -journal
// rolled back, as after a save: that save's journal, or that journal's save's, come back, would fit the file otherwise.
// So it is where a -journal with nothing in it to roll back lies beside it (its save was cut short before it wrote its
// header, or made it and wrote nothing): SQLite's reads leave it, and it goes with the next commit, which may only come
// while nobody else writes. An opening that has the file to itself commits at once; false when another connection
// writes meanwhile (whose commit takes such a journal away), and the new mark is still due.
bool ModelContainer::markAnewAtTheStart(bool afterOwnWrite) {
    int unreadable = 0;
    off_t size = -1;
    const bool emptyJournal =
        !journalAt(m_database->fileName() + "-journal", unreadable, &size) && unreadable == 0 && size >= 0;
    if (!afterOwnWrite && !emptyJournal) {
        return true;
    }
    if (m_database->isWrittenElsewhere()) {
        return !afterOwnWrite;
    }
    try {
        m_database->saveNewMark();
    } catch (const ModelStoreError& error) {
        if ((error.sqliteCode() & 0xFF) != SQLITE_BUSY) {
            throw openingError(error, "Opening the store at " + m_database->fileName() + " failed");
        }
        return !afterOwnWrite;
    }
    return true;
}

// Where the store file is now, as the kernel names it (absent when it was deleted, or moved to another disk, which
// copies it and deletes it here, or when that cannot be told), and whether another file lies at the path it was opened
// by: each told by what the file found is, device and inode, not by a name alone.
ModelStoreError::Move ModelContainer::whereItIs() const {
    ModelStoreError::Move move{m_database->fileName(), std::nullopt, false};
    struct stat status {};
    if (m_file.get() < 0 || ::fstat(m_file.get(), &status) != 0) {
        return move;
    }
    const std::optional<FileIdentity> atOpenedPath = FileIdentity::at(AT_FDCWD, move.openedAt.c_str());
    move.otherFileAtOpenedPath = atOpenedPath && *atOpenedPath != FileIdentity::of(status);
    if (status.st_nlink == 0) {
        return move;
    }
    const std::string link = "/proc/self/fd/" + std::to_string(m_file.get());
    char target[PATH_MAX];
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0 || target[0] != '/') {
        return move;
    }
    // The kernel names the name it was opened by with " (deleted)" once that is gone, though another name still leads
    // to it: a path is told only where it leads to the file.
    const std::string path(target, static_cast<std::size_t>(length));
    if (FileIdentity::at(AT_FDCWD, path.c_str()) == FileIdentity::of(status)) {
        move.now = path;
    }
    return move;
}

// SQLite opens any file and reads it only at the first statement: everything here reads, nothing writes.
ModelContainer::FileInspection ModelContainer::inspect(SqliteDatabase& database, const std::string& description,
                                                       bool checkContent) const {
    FileInspection inspection;
    inspection.complete = checkContent;
    try {
        inspection.schemaObjectCount = database.queryInteger("SELECT count(*) FROM sqlite_schema");
        if (checkContent) {
            // Unlike a quick check, this also compares every index with its table: a file torn by a save cut short
            // often shows only there.
            const std::string findings = database.integrityCheck();
            if (findings != "ok") {
                throw ModelStoreError(ModelStoreError::Case::damaged, "The file is damaged: " + findings);
            }
        }
        inspection.storedVersion = database.queryInteger("PRAGMA user_version");
        inspection.storedApplicationIdentifier = database.queryInteger("PRAGMA application_id");
        SqliteStatement tables = database.prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (tables.step()) {
            // The save mark's table is the store's own, not the schema's.
            if (std::string name = tables.columnText(0); name != SqliteDatabase::saveMarkTable) {
                inspection.tableNames.insert(std::move(name));
            } else {
                inspection.hasSaveMark = true;
            }
        }
    } catch (const ModelStoreError& error) {
        // Named as the store's file, also where a private copy of it is read.
        const std::string file = m_database ? m_database->fileName() : std::string();
        throw openingError(error, "Reading " + description + " failed", file);
    }

    // Tables the file already has must hold every column of the schema.
    for (const ModelClass* modelClass : m_schema.classes()) {
        if (!inspection.tableNames.contains(modelClass->name())) {
            inspection.missingTables.push_back(modelClass);
            continue;
        }
        try {
            database.prepare(selectStatement(*modelClass));
        } catch (const ModelStoreError& error) {
            throw ModelStoreError(ModelStoreError::Case::incompatibleSchema,
                                  "Opening " + description + " failed: its table " + modelClass->name() +
                                      " does not match the data model: " +
                                      (error.sqliteDetail().empty() ? error.message() : error.sqliteDetail()) +
                                      ". Move it out of its folder to start a new store there; it was left as it is",
                                  error.sqliteCode());
        }
    }
    return inspection;
}

// The file read as SQLite reads it, touching nothing. In write-ahead-log mode, with a -wal and the -shm index beside
// it, through the index taken read-only (a stale one makes SQLite read the -wal into its own memory); with a -wal
// alone, as a private copy of the two, where SQLite may make what it needs. What neither can read, a file with a
// -journal beside it, and a file in rollback mode (whose -wal the journal guard refuses) is read alone, as if on
// read-only media: its content is then judged only on the writing connection, once that has taken the -wal in or rolled
// the -journal back; who owns the file, its version and its tables the file itself tells, since a save never changes
// them.
ModelContainer::FileInspection ModelContainer::inspectUntouched(const std::string& path, bool hasLog, bool hasJournal,
                                                                const std::string& description) const {
    std::error_code error;
    if (std::filesystem::file_size(path, error) == 0 || error) {
        FileInspection inspection;
        inspection.complete = false;
        return inspection;
    }
    const auto read = [&](const std::string& uri, int flags) -> std::optional<FileInspection> {
        std::unique_ptr<SqliteDatabase> database;
        try {
            database = std::make_unique<SqliteDatabase>(uri, flags | SQLITE_OPEN_URI);
            database->setCheckpointOnClose(false);
            // The first read tells whether SQLite can read the file this way at all.
            database->queryInteger("PRAGMA schema_version");
        } catch (const ModelStoreError& failure) {
            if (failure.errorCase() == ModelStoreError::Case::notADatabase ||
                failure.errorCase() == ModelStoreError::Case::damaged) {
                throw openingError(failure, "Reading " + description + " failed", path);
            }
            return std::nullopt;
        }
        return inspect(*database, description);
    };
    // A file with a -journal beside it is torn until that is rolled back: no -wal is read over it before then.
    if (hasLog && !hasJournal && m_database->isWriteAheadLogged()) {
        struct stat index {};
        if (::lstat((path + "-shm").c_str(), &index) == 0) {
            if (std::optional<FileInspection> inspection =
                    read(fileURI(path, "mode=ro&readonly_shm=1"), SQLITE_OPEN_READONLY)) {
                return *inspection;
            }
        } else {
            std::string failure;
            std::optional<PrivateCopy> copy = PrivateCopy::make(failure);
            std::uint64_t left = maximumCopiedSize;
            if (copy && copy->addFile("", path, left) && copy->addFile("-wal", path + "-wal", left)) {
                if (std::optional<FileInspection> inspection =
                        read(fileURI(copy->file(), "mode=rw"), SQLITE_OPEN_READWRITE)) {
                    return *inspection;
                }
            }
        }
    }
    std::unique_ptr<SqliteDatabase> database;
    try {
        database =
            std::make_unique<SqliteDatabase>(fileURI(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    } catch (const ModelStoreError& failure) {
        throw openingError(failure, "Reading " + description + " failed", path);
    }
    const bool alone = !hasLog && !hasJournal;
    try {
        return inspect(*database, description, alone);
    } catch (const ModelStoreError& failure) {
        // A merge or a save cut short leaves the file alone half written: what lies beside it tells the rest.
        if (alone || (failure.errorCase() != ModelStoreError::Case::notADatabase &&
                      failure.errorCase() != ModelStoreError::Case::damaged &&
                      failure.errorCase() != ModelStoreError::Case::incompatibleSchema)) {
            throw;
        }
    }
    FileInspection inspection;
    inspection.complete = false;
    return inspection;
}

// An empty database becomes ours; one that says it is ours is; one of ours without the stamp is recognised by its
// tables (and stamped when opened): written before the stamp, with its version, or read back from its dump (SQLite's
// shell's .dump or .recover into a new file), which keeps every table and row but neither number; anything else is left
// alone.
void ModelContainer::checkOwnership(const FileInspection& inspection, const std::string& description) const {
    const std::int64_t ownIdentifier = m_schema.applicationIdentifier();
    if (ownIdentifier != 0 && inspection.storedApplicationIdentifier != ownIdentifier) {
        const bool isEmpty = inspection.schemaObjectCount == 0 && inspection.storedVersion == 0 &&
                             inspection.storedApplicationIdentifier == 0;
        std::set<std::string> schemaTables;
        for (const ModelClass* modelClass : m_schema.classes()) {
            schemaTables.insert(modelClass->name());
        }
        const bool isUnstampedStore =
            inspection.storedApplicationIdentifier == 0 &&
            (inspection.storedVersion == m_schema.version().storedValue() || inspection.storedVersion == 0) &&
            inspection.tableNames == schemaTables;
        if (!isEmpty && !isUnstampedStore) {
            throw ModelStoreError(ModelStoreError::Case::foreignDatabase,
                                  "Opening " + description +
                                      " failed: the file is a database of another program, not a store of this "
                                      "one. It was left as it is: move it out of that folder to start a new store "
                                      "there, or start Quillory with a store elsewhere through a launch "
                                      "configuration's storeURL");
        }
    }
    if (inspection.storedVersion > m_schema.version().storedValue()) {
        throw ModelStoreError(ModelStoreError::Case::newerSchema,
                              "Opening " + description +
                                  " failed: it was written by a newer version of the data "
                                  "model (stored version " +
                                  std::to_string(inspection.storedVersion) + ", this program knows " +
                                  std::to_string(m_schema.version().storedValue()) +
                                  "). Open it with the newer Quillory that wrote it; it was left as it is");
    }
}

std::string ModelContainer::journalModeForTesting() const {
    return m_database->queryText("PRAGMA journal_mode");
}

std::int64_t ModelContainer::synchronousLevelForTesting() const {
    return m_database->queryInteger("PRAGMA synchronous");
}

void ModelContainer::setStorageLimitForTesting(std::optional<std::int64_t> additionalPages) {
    const std::int64_t limit =
        additionalPages ? m_database->queryInteger("PRAGMA page_count") + *additionalPages : m_defaultMaximumPageCount;
    m_database->queryInteger("PRAGMA max_page_count = " + std::to_string(limit));
}
