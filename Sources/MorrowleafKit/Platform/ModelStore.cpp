#include "Platform/ModelStore.h"

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"
#include "Platform/OpenStoreFiles.h"
#include "Platform/SqliteDatabase.h"
#include "Platform/SqliteFileImage.h"
#include "Platform/StoreFileNameLock.h"

#include <cctype>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <set>
#include <sqlite3.h>
#include <sys/stat.h>
#include <system_error>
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

// While a file is being opened, only a file that is no database or a damaged one has a case of its own;
// everything else means the store cannot be opened. `what` says what failed: SQLite's words follow it alone.
ModelStoreError openingError(const ModelStoreError& error, const std::string& what) {
    auto errorCase = error.errorCase();
    // What a person can do about it, where that is plain.
    std::string step;
    switch (errorCase) {
    case ModelStoreError::Case::notADatabase:
    case ModelStoreError::Case::damaged:
        step = ". Move it out of its folder to start a new store there, or put back a copy of it from a backup; it "
               "was left as it is";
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
                           what + ": " + (error.sqliteDetail().empty() ? error.message() : error.sqliteDetail()) +
                               step,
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

// A file with a -wal but no index is looked at in memory up to this size; a larger one only on the writing connection.
constexpr std::uint64_t maximumInspectedImageSize = 512 * 1024 * 1024;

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
        // SQLite only says it could not open a file: one that was no regular file when it came to open it (the store,
        // or its -wal, -shm or -journal) is named with what it is, as the check before opening names it.
        const std::optional<FileOpening::Refusal> refused = FileOpening::takeRefusal();
        if (refused && error.errorCase() == ModelStoreError::Case::cannotOpen && m_configuration.location()) {
            std::error_code failure;
            const std::filesystem::path location = std::filesystem::absolute(*m_configuration.location(), failure);
            throw notAStoreFile(location.string(), refused->path, refused->kind);
        }
        throw;
    }
}

namespace {

// The containers open on the main thread, for a process that ends without unwinding: never destroyed, since exit()
// destroys what was made after its handlers were set before it runs them.
std::vector<ModelContainer*>& openContainers() {
    static auto* const containers = new std::vector<ModelContainer*>();
    return *containers;
}

} // namespace

ModelContainer::~ModelContainer() {
    std::erase(openContainers(), this);
    close();
}

void ModelContainer::close() {
    if (m_database) {
        m_database->setCommitObserver(nullptr);
    }
    m_logMerge.reset();
    m_mainContext.reset();
    m_database.reset();
    m_openFiles = OpenStoreFiles::Registration();
    m_nameLock.release();
}

void ModelContainer::closeEveryStoreBeforeExit() {
    for (ModelContainer* container : std::exchange(openContainers(), {})) {
        container->close();
    }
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
    }
    const std::string description = inMemory ? "the in-memory store " + m_configuration.name() : "the store at " + path;
    // SQLite would take a device, a FIFO or a socket for an empty file and write to it, and make its -wal and -shm
    // beside it.
    if (!inMemory) {
        checkFileKind(path);
        checkLogWithoutStore(path, description);
        SqliteDatabase::observeLogHeaders(&StoreFileNameLock::beforeLogHeader);
    }

    // Opening reads and writes nothing yet: SQLite only makes a missing file.
    try {
        m_database = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Until the file is taken as a store, closing must not merge its -wal into it.
        m_database->setCheckpointOnClose(false);
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }
    // Whose file is it? Decided on a connection that cannot write anything, not even SQLite's shared-memory index:
    // a refused file and its -wal and -shm stay exactly as they were. A -wal of its changes left beside another name
    // is looked at with it.
    FileInspection inspection;
    if (!inMemory) {
        lockFileName(path, description);
        if (m_nameLock.logToBringIn() != nullptr) {
            inspection = inspectWithLog(path, m_nameLock.logToBringInDescriptor(), description);
        } else {
            inspection = inspectReadOnly(path, description);
        }
        checkOwnership(inspection, description);
        if (m_nameLock.logToBringIn() != nullptr) {
            const std::string log = m_nameLock.logToBringInPath();
            if (const std::optional<std::string> failure = m_nameLock.bringInLog()) {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                      "Opening " + description + " failed: the changes it saved while it was open " +
                                          "elsewhere, which are in " + log +
                                          ", could not be brought beside it: " + *failure + ". It was left as it is: " +
                                          "make its folder writable and start again, or put the store file back " +
                                          "where it was and start Quillory with it there");
            }
            // Read afresh on the writing connection, which takes them in.
            inspection.complete = false;
        }
    }

    try {
        // Another process writing the same store makes us wait a while rather than fail at once.
        m_database->execute("PRAGMA busy_timeout = 5000");
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }
    // What the read-only look could not see (a -wal without its index, read here for the first time) is checked now,
    // before anything is written.
    if (inMemory || !inspection.complete) {
        inspection = inspect(*m_database, description);
        checkOwnership(inspection, description);
    }
    // From here on the file is written as a store: the name it is open under must be known to every other name.
    if (!inMemory) {
        m_nameLock.recordName();
    }

    try {
        if (!inMemory) {
            if (m_database->isReadOnly()) {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                      "the file cannot be written. Make it and its folder writable and start again");
            }
            if (m_database->queryText("PRAGMA journal_mode = WAL") != "wal") {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                      "the file cannot use write-ahead logging (its file system cannot share it "
                                      "between programs). Move it to a folder on a local disk and start again");
            }
            m_database->execute("PRAGMA synchronous = FULL");
        }
        m_defaultMaximumPageCount = m_database->queryInteger("PRAGMA max_page_count");
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }

    const std::int64_t ownIdentifier = m_schema.applicationIdentifier();
    const bool needsStamp = ownIdentifier != 0 && inspection.storedApplicationIdentifier != ownIdentifier;
    try {
        if (!inspection.missingTables.empty() || inspection.storedVersion == 0 || needsStamp) {
            m_database->execute("BEGIN IMMEDIATE");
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
            m_database->execute("COMMIT");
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

    m_database->setCheckpointOnClose(true);
    m_mainContext.reset(new ModelContext(*m_database, m_schema));
    if (!inMemory) {
        // Under the name SQLite resolved and keeps its journals beside.
        const std::string fileName = m_database->fileName();
        m_openFiles = OpenStoreFiles::add(fileName.empty() ? path : fileName);
        m_mainContext->m_currentLocation = [this] { return m_nameLock.currentPath(); };
        // What the -wal holds now (an earlier opening's changes, taken in) and each change from here on reach the file
        // itself a moment later.
        m_logMerge = StoreLogMerge::make(fileName.empty() ? path : fileName, *m_database,
                                         [lock = &m_nameLock] { lock->recordMerged(); });
        if (m_logMerge) {
            m_database->setCommitObserver([merge = m_logMerge.get()](int frames) { merge->changed(frames); });
            m_logMerge->changed(0);
        }
    }
    openContainers().push_back(this);
}

// SQLite has opened the file and read nothing yet: its first read makes the -wal and -shm beside the name it opened.
void ModelContainer::lockFileName(const std::string& path, const std::string& description) {
    const std::string fileName = m_database->fileName();
    const std::string failed = "Opening " + description + " failed: ";
    switch (m_nameLock.take(fileName)) {
    case StoreFileNameLock::State::taken:
        // The lock is on the file at that name: it must be the file SQLite has.
        if (m_database->hasMoved()) {
            throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                                  failed + "its file was moved or replaced while it was being opened. Start again");
        }
        return;
    case StoreFileNameLock::State::openUnderAnotherName: {
        const std::optional<std::string>& other = m_nameLock.otherName();
        throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                              failed + "its file is open under another name" + (other ? ", " + *other + "," : "") +
                                  " at the same time (a hard link to it); each name would keep its own log of "
                                  "changes, and the changes made under one would be lost. Quit the Quillory that has "
                                  "it open" +
                                  (other ? ", or open the store at " + *other : "") + ". It was left as it is");
    }
    case StoreFileNameLock::State::leftUnderAnotherName: {
        const StoreFileNameLock::LeftName& other = *m_nameLock.leftName();
        const std::string log = other.path + "-wal";
        const std::string takeIn =
            other.isLegacy ? "put the store file back at " + other.path +
                                 ", start Quillory with it there and quit it with Ctrl+Q, then move it again"
                           : "make " + log + " a file Quillory can read and start again";
        throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                              failed + "its file was last open at " + other.path +
                                  " by a copy of Quillory that ended without closing it, and " + other.reason +
                                  ". To take them in, " + takeIn + "; to give them up, move " + log +
                                  " out of its folder. It was left as it is");
    }
    case StoreFileNameLock::State::unprovenLog:
        refuseUnprovenLog(path, description);
        return;
    case StoreFileNameLock::State::unreadableLog:
        // No regular file, put there since the start's first look at it: named as that look names one.
        if (const std::optional<std::string>& kind = m_nameLock.unreadableKind()) {
            throw notAStoreFile(path, fileName + "-wal", *kind);
        }
        throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                              failed + fileName + "-wal beside it cannot be read to tell whether it holds changes " +
                                  "of this store (" + m_nameLock.unreadableReason() + "). Make it a file Quillory " +
                                  "can read, or move it out of that folder, and start again. It was left as it is");
    case StoreFileNameLock::State::refused:
        // The constructor names what lies there.
        throw ModelStoreError(ModelStoreError::Case::cannotOpen, failed + "it is no regular file");
    case StoreFileNameLock::State::unavailable:
        return;
    }
}

// The -wal beside the name holds changes that the file's record does not show to be its own: laid over the file, they
// could undo or damage what it holds. A file that is no store of this program is refused as such first.
void ModelContainer::refuseUnprovenLog(const std::string& path, const std::string& description) const {
    const std::string log = m_database->fileName() + "-wal";
    bool isStore = false;
    try {
        SqliteDatabase file(fileURI(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
        isStore = m_schema.applicationIdentifier() != 0 &&
                  file.queryInteger("PRAGMA application_id") == m_schema.applicationIdentifier();
    } catch (const ModelStoreError&) {
    }
    if (!isStore) {
        checkOwnership(inspectReadOnly(path, description), description);
    }
    throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                          "Opening " + description + " failed: " + log +
                              " beside it holds changes saved by a copy of Quillory that ended without closing a " +
                              "store, and they cannot be told to belong to this store file as it is now (it may have " +
                              "been moved, copied or put back since); laid over it, they could undo or damage what " +
                              "it holds. To open the store with what its file holds, move " + log +
                              " out of that folder and start again; it keeps those changes. It was left as it is");
}

void ModelContainer::checkLogWithoutStore(const std::filesystem::path& location) {
    std::error_code failure;
    const std::string path = std::filesystem::absolute(location, failure).string();
    if (!failure) {
        checkLogWithoutStore(path, "the store at " + path);
    }
}

// A -wal with changes beside a name where no store file lies, or an empty one, belongs to a store file that lay there
// once: SQLite would lay it over a new, empty file. A look for a message before anything makes a file there (the
// hand-over's lock would); the name's judge decides again under its lock, on what it opened.
void ModelContainer::checkLogWithoutStore(const std::string& path, const std::string& description) {
    struct stat status {};
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && status.st_size > 0) {
        return;
    }
    // SQLite keeps its files beside the store file itself, links resolved.
    std::error_code failure;
    std::string file = std::filesystem::weakly_canonical(path, failure).string();
    if (failure) {
        file = path;
    }
    const FileDescriptor log(FileOpening::openRegular((file + "-wal").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const std::optional<SqliteFileImage::LogLook> look =
        log.get() >= 0 ? SqliteFileImage::lookAt(log.get()) : std::nullopt;
    if (!look || !look->holdsChanges) {
        return;
    }
    const std::string what = exists ? "the file there is empty" : "there is no store file there";
    throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                          "Opening " + description + " failed: " + what + ", but " + file +
                              "-wal beside its name holds changes saved by a copy of Quillory that ended without " +
                              "closing its store; they belong to that store file, wherever it is now. Put it back " +
                              "at " + file + " (or start Quillory with it where it is) to take them in, or move " +
                              file + "-wal out of that folder to start a new store here. It was left as it is");
}

// SQLite opens any file and reads it only at the first statement: everything here reads, nothing writes.
ModelContainer::FileInspection ModelContainer::inspect(SqliteDatabase& database, const std::string& description,
                                                       bool checkContent) const {
    FileInspection inspection;
    inspection.complete = checkContent;
    try {
        inspection.schemaObjectCount = database.queryInteger("SELECT count(*) FROM sqlite_schema");
        if (checkContent) {
            SqliteStatement check = database.prepare("PRAGMA quick_check(3)");
            std::string findings;
            while (check.step()) {
                findings += (findings.empty() ? "" : "; ") + check.columnText(0);
            }
            if (findings != "ok") {
                throw ModelStoreError(ModelStoreError::Case::damaged, "The file is damaged: " + findings);
            }
        }
        inspection.storedVersion = database.queryInteger("PRAGMA user_version");
        inspection.storedApplicationIdentifier = database.queryInteger("PRAGMA application_id");
        SqliteStatement tables = database.prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (tables.step()) {
            inspection.tableNames.insert(tables.columnText(0));
        }
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Reading " + description + " failed");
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

// With its -wal and the -shm index beside it, the file is read as SQLite would read it, with the index taken read-only
// (SQLite then keeps any recovery in its own memory). Without an index, or when that read fails for a reason other
// than the content, the file alone is read as if on read-only media, which touches nothing; what that cannot see is
// checked on the writing connection before anything is written.
ModelContainer::FileInspection ModelContainer::inspectReadOnly(const std::string& path,
                                                               const std::string& description) const {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        // Missing (or no regular file): the writing connection creates it or reports why it cannot.
        FileInspection inspection;
        inspection.complete = false;
        return inspection;
    }
    const bool hasLog = std::filesystem::exists(path + "-wal", error);
    const bool hasIndex = std::filesystem::exists(path + "-shm", error);
    if (hasLog && hasIndex) {
        std::unique_ptr<SqliteDatabase> database;
        try {
            database = std::make_unique<SqliteDatabase>(fileURI(path, "mode=ro&readonly_shm=1"),
                                                        SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
            database->setCheckpointOnClose(false);
            database->execute("PRAGMA busy_timeout = 5000");
            // The first read tells whether SQLite can read the file with its index this way at all.
            database->queryInteger("PRAGMA schema_version");
        } catch (const ModelStoreError& failure) {
            if (failure.errorCase() == ModelStoreError::Case::notADatabase ||
                failure.errorCase() == ModelStoreError::Case::damaged) {
                throw openingError(failure, "Reading " + description + " failed");
            }
            database.reset();
        }
        if (database) {
            return inspect(*database, description);
        }
    }
    if (hasLog && !hasIndex) {
        // No index means no live connection. SQLite would make one beside the file to read the -wal; the file and its
        // -wal are read into memory instead, as SQLite's recovery would read them, and nothing is written anywhere.
        if (const auto image = SqliteFileImage::open(path, maximumInspectedImageSize)) {
            return inspect(*image, description);
        }
    }
    std::unique_ptr<SqliteDatabase> database;
    try {
        database =
            std::make_unique<SqliteDatabase>(fileURI(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    } catch (const ModelStoreError& failure) {
        throw openingError(failure, "Reading " + description + " failed");
    }
    // A -wal may hold pages that are not yet in the file: content is judged only when the file is all there is.
    return inspect(*database, description, !hasLog);
}

// The file read with a -wal of its changes that lies beside another name, as SQLite reads them, in memory: nothing is
// written until the file is known to be a store of this program.
ModelContainer::FileInspection ModelContainer::inspectWithLog(const std::string& path, int log,
                                                              const std::string& description) const {
    const FileDescriptor file(FileOpening::openRegular(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const auto image = SqliteFileImage::open(file.get(), log, maximumInspectedImageSize);
    if (!image) {
        throw ModelStoreError(ModelStoreError::Case::cannotOpen,
                              "Reading " + description + " failed: it could not be read with the changes it saved " +
                                  "while it was open elsewhere, in " + m_nameLock.logToBringInPath());
    }
    return inspect(*image, description);
}

// An empty database becomes ours; one that says it is ours is; one of ours from before the stamp is recognised by its
// version and tables (and stamped when opened); anything else is left alone.
void ModelContainer::checkOwnership(const FileInspection& inspection, const std::string& description) const {
    const std::int64_t ownIdentifier = m_schema.applicationIdentifier();
    if (ownIdentifier != 0 && inspection.storedApplicationIdentifier != ownIdentifier) {
        const bool isEmpty = inspection.schemaObjectCount == 0 && inspection.storedVersion == 0 &&
                             inspection.storedApplicationIdentifier == 0;
        std::set<std::string> schemaTables;
        for (const ModelClass* modelClass : m_schema.classes()) {
            schemaTables.insert(modelClass->name());
        }
        const bool isUnstampedStore = inspection.storedApplicationIdentifier == 0 &&
                                      inspection.storedVersion == m_schema.version().storedValue() &&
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
