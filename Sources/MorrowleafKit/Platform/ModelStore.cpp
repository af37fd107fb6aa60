#include "Platform/ModelStore.h"

#include "Platform/SqliteDatabase.h"

#include <set>
#include <sqlite3.h>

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
// everything else means the store cannot be opened.
ModelStoreError openingError(const ModelStoreError& error, const std::string& what) {
    auto errorCase = error.errorCase();
    if (errorCase != ModelStoreError::Case::notADatabase && errorCase != ModelStoreError::Case::damaged) {
        errorCase = ModelStoreError::Case::cannotOpen;
    }
    return ModelStoreError(errorCase, what + ": " + error.message(), error.sqliteCode());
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
    open();
}

ModelContainer::~ModelContainer() = default;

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
                                      " failed: the location is not a usable file path");
        }
    }
    const std::string description = inMemory ? "the in-memory store " + m_configuration.name() : "the store at " + path;

    try {
        m_database = std::make_unique<SqliteDatabase>(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }

    // SQLite opens any file and reads it only at the first statement: read and check it before anything
    // can be written, so a foreign or damaged file is reported and left as it is.
    std::int64_t storedVersion = 0;
    std::int64_t storedApplicationIdentifier = 0;
    std::int64_t schemaObjectCount = 0;
    std::set<std::string> tableNames;
    try {
        // Another process writing the same store makes us wait a while rather than fail at once.
        m_database->execute("PRAGMA busy_timeout = 5000");
        schemaObjectCount = m_database->queryInteger("SELECT count(*) FROM sqlite_schema");
        SqliteStatement check = m_database->prepare("PRAGMA quick_check(3)");
        std::string findings;
        while (check.step()) {
            findings += (findings.empty() ? "" : "; ") + check.columnText(0);
        }
        if (findings != "ok") {
            throw ModelStoreError(ModelStoreError::Case::damaged, "The file is damaged: " + findings);
        }
        storedVersion = m_database->queryInteger("PRAGMA user_version");
        storedApplicationIdentifier = m_database->queryInteger("PRAGMA application_id");
        SqliteStatement tables = m_database->prepare(
            "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
        while (tables.step()) {
            tableNames.insert(tables.columnText(0));
        }
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Reading " + description + " failed");
    }

    // Whose file is it? An empty database becomes ours; one that says it is ours is; one of ours from before
    // the stamp is recognised by its version and tables and stamped below; anything else is left alone.
    const std::int64_t ownIdentifier = m_schema.applicationIdentifier();
    bool needsStamp = false;
    if (ownIdentifier != 0 && storedApplicationIdentifier != ownIdentifier) {
        const bool isEmpty = schemaObjectCount == 0 && storedVersion == 0 && storedApplicationIdentifier == 0;
        std::set<std::string> schemaTables;
        for (const ModelClass* modelClass : m_schema.classes()) {
            schemaTables.insert(modelClass->name());
        }
        const bool isUnstampedStore = storedApplicationIdentifier == 0 &&
                                      storedVersion == m_schema.version().storedValue() && tableNames == schemaTables;
        if (!isEmpty && !isUnstampedStore) {
            throw ModelStoreError(ModelStoreError::Case::foreignDatabase,
                                  "Opening " + description +
                                      " failed: the file is a database of another program, not a store of this "
                                      "one; it was left as it is");
        }
        needsStamp = true;
    }
    if (storedVersion > m_schema.version().storedValue()) {
        throw ModelStoreError(ModelStoreError::Case::newerSchema,
                              "Opening " + description +
                                  " failed: it was written by a newer version of the data "
                                  "model (stored version " +
                                  std::to_string(storedVersion) + ", this program knows " +
                                  std::to_string(m_schema.version().storedValue()) + ")");
    }

    // Tables the file already has must hold every column of the schema; checked before anything is
    // written, so such a file too stays as it was.
    std::vector<const ModelClass*> missingTables;
    for (const ModelClass* modelClass : m_schema.classes()) {
        try {
            SqliteStatement lookup =
                m_database->prepare("SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = ?1");
            lookup.bindText(1, modelClass->name());
            if (lookup.step() && lookup.columnInteger(0) == 0) {
                missingTables.push_back(modelClass);
                continue;
            }
        } catch (const ModelStoreError& error) {
            throw openingError(error, "Reading " + description + " failed");
        }
        try {
            m_database->prepare(selectStatement(*modelClass));
        } catch (const ModelStoreError& error) {
            throw ModelStoreError(ModelStoreError::Case::incompatibleSchema,
                                  "Opening " + description + " failed: its table " + modelClass->name() +
                                      " does not match the data model: " + error.message(),
                                  error.sqliteCode());
        }
    }

    try {
        if (!inMemory) {
            if (m_database->isReadOnly()) {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen, "The file cannot be written");
            }
            if (m_database->queryText("PRAGMA journal_mode = WAL") != "wal") {
                throw ModelStoreError(ModelStoreError::Case::cannotOpen, "The file cannot use write-ahead logging");
            }
            m_database->execute("PRAGMA synchronous = FULL");
        }
        m_defaultMaximumPageCount = m_database->queryInteger("PRAGMA max_page_count");
    } catch (const ModelStoreError& error) {
        throw openingError(error, "Opening " + description + " failed");
    }

    try {
        if (!missingTables.empty() || storedVersion == 0 || needsStamp) {
            m_database->execute("BEGIN IMMEDIATE");
            for (const ModelClass* modelClass : missingTables) {
                m_database->execute(createTableStatement(*modelClass));
            }
            // Numbers compiled into the program, not outside input.
            if (storedVersion == 0) {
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

    m_mainContext.reset(new ModelContext(*m_database, m_schema));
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
