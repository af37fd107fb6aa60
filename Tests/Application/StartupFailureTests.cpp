#include "Application/ProgramRun.h"
#include "ApplicationBootstrap.h"
#include "SingleInstanceHandOver.h"
#include "Support/EventLoop.h"
#include "Support/FailingSqliteFileSystem.h"
#include "Support/HookNotices.h"
#include "Support/ListeningSocket.h"
#include "Support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Named, so that its helpers meet no other file's in a batch.
namespace StartupFailureTests {

// The configuration's text padded with spaces in an extra key to `size` bytes.
QByteArray paddedTo(nlohmann::json json, std::size_t size) {
    json["padding"] = "";
    const std::size_t bare = json.dump().size();
    json["padding"] = std::string(size - bare, ' ');
    return QByteArray::fromStdString(json.dump());
}

// A configuration file that starts, for the cases to break one thing each.
nlohmann::json validConfiguration(const QString& folder) {
    ApplicationConfiguration configuration;
    configuration.today = CalendarDate::make(2026, 9, 14);
    configuration.localeIdentifier = "en_US";
    configuration.calendarIdentifier = ApplicationCalendarIdentifier::gregorian;
    configuration.firstWeekday = 1;
    configuration.timeZoneIdentifier = "America/New_York";
    configuration.storeURL = (folder + QStringLiteral("/store/Morrowleaf.store")).toStdString();
    configuration.outputDirectory = (folder + QStringLiteral("/output")).toStdString();
    return configuration;
}

class StartupFailureTest : public testing::Test {
protected:
    QTemporaryDir m_folder;

    QString write(const QString& name, const QByteArray& contents) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }

    // The valid configuration with another today.
    QString withToday(const char* today) {
        auto json = validConfiguration(m_folder.path());
        json["today"] = nlohmann::json::parse(today);
        static int count = 0;
        return write(QStringLiteral("today-%1.json").arg(++count), QByteArray::fromStdString(json.dump()));
    }

    ProgramRun::Result runWithConfiguration(const QString& path) {
        ProgramRun program(m_folder.path());
        program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"), path);
        program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        return program.run();
    }
};

TEST_F(StartupFailureTest, AnUnusableConfigurationOrStoreEndsStartUpWithTheMessageAndNoWindow) {
    const QByteArray notAStore = "This is a shopping list, not a store.\n";
    write(QStringLiteral("list.store"), notAStore);

    struct Case {
        const char* name;
        std::function<QString()> configuration;
    };
    const Case cases[] = {
        {"no such file", [&] { return m_folder.filePath(QStringLiteral("missing.json")); }},
        {"not JSON", [&] { return write(QStringLiteral("broken.json"), "{\"today\": "); }},
        {"a key of the wrong type",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["firstWeekday"] = "Monday";
             return write(QStringLiteral("type.json"), QByteArray::fromStdString(json.dump()));
         }},
        {"an unknown calendar",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["calendarIdentifier"] = "martian";
             return write(QStringLiteral("calendar.json"), QByteArray::fromStdString(json.dump()));
         }},
        {"a file that is not a store",
         [&] {
             auto json = validConfiguration(m_folder.path());
             json["storeURL"] = m_folder.filePath(QStringLiteral("list.store")).toStdString();
             return write(QStringLiteral("store.json"), QByteArray::fromStdString(json.dump()));
         }},
        // Read whole, these would hang start-up or exhaust memory.
        {"a FIFO",
         [&] {
             const QString path = m_folder.filePath(QStringLiteral("configuration.fifo"));
             EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
             return path;
         }},
        {"an endless device", [] { return QStringLiteral("/dev/zero"); }},
        {"a file one byte over the size bound",
         [&] {
             const QByteArray text =
                 paddedTo(validConfiguration(m_folder.path()), ApplicationConfiguration::maximumFileSize + 1);
             EXPECT_EQ(static_cast<std::uintmax_t>(text.size()), ApplicationConfiguration::maximumFileSize + 1);
             return write(QStringLiteral("large.json"), text);
         }},
        // Days the configured calendar does not have: each would become an activity's first day.
        {"a thirteenth month",
         [&] { return withToday(R"({"year": 2026, "month": 13, "day": 1, "isLeapMonth": false})"); }},
        {"30 February", [&] { return withToday(R"({"year": 2026, "month": 2, "day": 30, "isLeapMonth": false})"); }},
        {"a Gregorian leap month",
         [&] { return withToday(R"({"year": 2026, "month": 3, "day": 10, "isLeapMonth": true})"); }},
        {"a day 0", [&] { return withToday(R"({"year": 2026, "month": 3, "day": 0, "isLeapMonth": false})"); }},
    };
    for (const Case& item : cases) {
        const ProgramRun::Result result = runWithConfiguration(item.configuration());
        EXPECT_TRUE(result.finished) << item.name << ": " << result.account();
        EXPECT_NE(result.exitCode, 0) << item.name << ": " << result.account();
        EXPECT_TRUE(result.standardError.contains(QStringLiteral("Unable to start Quillory: ")))
            << item.name << ": " << result.standardError.toStdString();
        // No window: the first frame never came.
        EXPECT_FALSE(result.standardOutput.contains(QStringLiteral("first-frame"))) << item.name;
    }
    QFile list(m_folder.filePath(QStringLiteral("list.store")));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    EXPECT_EQ(list.readAll(), notAStore) << "a file that is not a store is never overwritten";

    // The same configuration, whole, starts and shows its window.
    const ProgramRun::Result started = runWithConfiguration(
        write(QStringLiteral("valid.json"), QByteArray::fromStdString(validConfiguration(m_folder.path()).dump())));
    EXPECT_EQ(started.exitCode, 0) << started.account();
    EXPECT_TRUE(started.standardOutput.contains(QStringLiteral("first-frame")));
}

// What lies at the store's path or beside it, made as another program or the system would leave it.
enum class Occupant { fifo, listeningSocket, folder, linkToAFifo, linkToTheNullDevice, characterDevice, blockDevice };

struct Occupied {
    const char* name;
    Occupant occupant;
    // What the start's message calls it.
    const char* kind;
    // The file it takes: the store's own ("") or one that SQLite keeps beside it.
    const char* suffix = "";
};

void PrintTo(const Occupied& occupied, std::ostream* stream) {
    *stream << occupied.name;
}

// Makes `occupant` at `path` (a link's target in the folder above); false, with errno, when it cannot be made. Only a
// device may be out of the test's reach: making one takes the privilege to.
bool make(Occupant occupant, const std::filesystem::path& path, ListeningSocket& socket) {
    const std::filesystem::path elsewhere = path.parent_path().parent_path() / (path.filename().string() + ".target");
    switch (occupant) {
    case Occupant::fifo:
        return ::mkfifo(path.c_str(), 0600) == 0;
    case Occupant::listeningSocket:
        return socket.listenAt(path);
    case Occupant::folder:
        return ::mkdir(path.c_str(), 0700) == 0;
    case Occupant::linkToAFifo:
        return ::mkfifo(elsewhere.c_str(), 0600) == 0 && ::symlink(elsewhere.c_str(), path.c_str()) == 0;
    case Occupant::linkToTheNullDevice:
        return ::symlink("/dev/null", path.c_str()) == 0;
    case Occupant::characterDevice:
        // The null device's numbers: nothing is lost if it is written to after all.
        return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case Occupant::blockDevice:
        // A number set aside for local use, which no driver serves here: opening it finds no disk to harm.
        return ::mknod(path.c_str(), S_IFBLK | 0600, makedev(240, 0)) == 0;
    }
    return false;
}

bool isDevice(Occupant occupant) {
    return occupant == Occupant::characterDevice || occupant == Occupant::blockDevice;
}

// The message a start that finds `occupied` gives.
QString refusal(const std::filesystem::path& store, const Occupied& occupied) {
    const QString path = QString::fromStdString(store.string());
    const QString file = *occupied.suffix == '\0' ? QStringLiteral("it") : path + QLatin1String(occupied.suffix);
    return QStringLiteral("Unable to start Quillory: Opening the store at ") + path + QStringLiteral(" failed: ") +
           file + QStringLiteral(" is ") + QLatin1String(occupied.kind);
}

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A plain start, or one with a configuration file that names the store (they reach the store by different roads), in
// a fresh home.
class StoreOccupantTest : public StartupFailureTest, public testing::WithParamInterface<std::tuple<Occupied, bool>> {
protected:
    void SetUp() override {
        m_path = m_store.string() + occupied().suffix;
        std::filesystem::create_directories(m_store.parent_path());
        if (std::get<1>(GetParam())) {
            auto json = validConfiguration(m_home.path());
            json["storeURL"] = m_store.string();
            m_program.environment().insert(
                QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                write(QStringLiteral("store-kind.json"), QByteArray::fromStdString(json.dump())));
            m_program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
        }
    }

    const Occupied& occupied() const { return std::get<0>(GetParam()); }

    // Makes the occupant at `path`; skips the test only where the privilege to make a device is missing.
    void place(const std::filesystem::path& path) {
        if (!make(occupied().occupant, path, m_socket)) {
            if (isDevice(occupied().occupant) && errno == EPERM) {
                GTEST_SKIP() << "this system does not let the test make " << occupied().kind;
            }
            FAIL() << "making " << occupied().kind << ": " << std::strerror(errno);
        }
    }

    QTemporaryDir m_home;
    ProgramRun m_program{m_home.path()};
    const std::filesystem::path m_store = m_program.storeLocation();
    // The file the occupant takes.
    std::filesystem::path m_path;
    ListeningSocket m_socket;
};

std::string occupantTestName(const testing::TestParamInfo<std::tuple<Occupied, bool>>& parameter) {
    return std::string(std::get<0>(parameter.param).name) + (std::get<1>(parameter.param) ? "Configured" : "Plain");
}

// A device, a FIFO, a socket or a folder at the store's path (or at the end of a link there), or at the name of the
// -journal SQLite keeps beside it (or of an earlier version's -wal or -shm), is no file of a store: start-up ends
// before anything opens it (the hand-over's lock included), with a message naming the path and what it is, and nothing
// is written there or made beside it.
using WhatIsNoRegularFileIsRefused = StoreOccupantTest;

TEST_P(WhatIsNoRegularFileIsRefused, UntouchedAndWithNothingMadeBesideIt) {
    ASSERT_NO_FATAL_FAILURE(place(m_path));
    if (IsSkipped()) {
        return;
    }
    struct stat before {};
    ASSERT_EQ(::lstat(m_path.c_str(), &before), 0);

    const ProgramRun::Result result = m_program.run();
    EXPECT_TRUE(result.finished) << result.account();
    EXPECT_EQ(result.exitCode, 1) << result.account();
    EXPECT_TRUE(result.standardError.contains(refusal(m_store, occupied()))) << result.standardError.toStdString();
    struct stat after {};
    ASSERT_EQ(::lstat(m_path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(namesIn(m_store.parent_path()), std::vector<std::string>{m_path.filename().string()});
    if (S_ISDIR(before.st_mode)) {
        EXPECT_TRUE(std::filesystem::is_empty(m_path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    StoreFiles, WhatIsNoRegularFileIsRefused,
    testing::Combine(testing::Values(Occupied{"AFifo", Occupant::fifo, "a FIFO"},
                                     Occupied{"ASocket", Occupant::listeningSocket, "a socket"},
                                     Occupied{"AFolder", Occupant::folder, "a folder"},
                                     Occupied{"ALinkToAFifo", Occupant::linkToAFifo, "a FIFO"},
                                     Occupied{"ALinkToTheNullDevice", Occupant::linkToTheNullDevice,
                                              "a character device"},
                                     Occupied{"ACharacterDevice", Occupant::characterDevice, "a character device"},
                                     Occupied{"ABlockDevice", Occupant::blockDevice, "a block device"},
                                     Occupied{"AFifoAsAnEarlierVersionsLog", Occupant::fifo, "a FIFO", "-wal"},
                                     Occupied{"AFifoAsAnEarlierVersionsLogIndex", Occupant::fifo, "a FIFO", "-shm"},
                                     Occupied{"AFifoAsTheJournal", Occupant::fifo, "a FIFO", "-journal"}),
                     testing::Bool()),
    occupantTestName);

// Another process puts something that is no regular file at the store's path, or at its -journal's, just as the start
// opens it: after every look the start took before, and before SQLite has the file (the -journal as the start first
// writes the store). The start never waits on it, nor opens it, writes to it or makes anything beside it: it ends at
// once with the message it gives for such a file.
class SwappedInAsTheStartOpensIt : public StoreOccupantTest {
protected:
    // Starts with the hooks preloaded, `hooks` among them, which rename the occupant onto the file's path at the first
    // opening of that name. A start without /proc must show that they refused it a reopening there.
    void startWithTheSwap(const std::map<std::string, std::string>& hooks) {
        const std::filesystem::path swapped = std::filesystem::path(m_home.path().toStdString()) / "swapped";
        ASSERT_NO_FATAL_FAILURE(place(swapped));
        if (IsSkipped()) {
            return;
        }
        struct stat made {};
        ASSERT_EQ(::lstat(swapped.c_str(), &made), 0);
        HookNotices notices(std::filesystem::path(m_home.path().toStdString()) / "notices", MORROWLEAF_PRELOADED_HOOKS);
        std::map<std::string, std::string> variables = hooks;
        variables["MORROWLEAF_TEST_SWAPPED_PATH"] = m_path.string();
        variables["MORROWLEAF_TEST_SWAPPED_BY"] = swapped.string();
        notices.load(m_program.environment(), variables);

        // Bounded far above a failed start's second or two: a start that waits on the file never ends by itself.
        const ProgramRun::Result result = m_program.run({}, 90000);
        EXPECT_TRUE(result.finished) << "the start waits on what it opened: " << result.account();
        const std::vector<std::string> lines = notices.linesLeft();
        EXPECT_THAT(lines, testing::Contains("swapped " + m_path.string()));
        if (hooks.contains("MORROWLEAF_TEST_NO_PROC")) {
            EXPECT_TRUE(HookNotices::refusedProcReopening(lines));
        }
        EXPECT_EQ(result.exitCode, 1) << result.account();
        EXPECT_TRUE(result.standardError.contains(refusal(m_store, occupied()))) << result.standardError.toStdString();
        struct stat after {};
        ASSERT_EQ(::lstat(m_path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, made.st_ino);
        std::vector<std::string> expected = {m_store.filename().string()};
        if (m_path != m_store) {
            expected.push_back(m_path.filename().string());
        }
        EXPECT_EQ(namesIn(m_store.parent_path()), expected);
    }
};

// The hooks rename the occupant there at the first opening of that name, before it.
TEST_P(SwappedInAsTheStartOpensIt, EndsTheStartAtOnceWithTheRefusal) {
    // A store with content, so that it is read before it is written.
    runSql(m_store, "CREATE TABLE Earlier (value); DROP TABLE Earlier");
    startWithTheSwap({});
}

INSTANTIATE_TEST_SUITE_P(
    StoreFiles, SwappedInAsTheStartOpensIt,
    testing::Combine(testing::Values(Occupied{"AFifo", Occupant::fifo, "a FIFO"},
                                     Occupied{"ALinkToTheNullDevice", Occupant::linkToTheNullDevice,
                                              "a character device"},
                                     Occupied{"ACharacterDevice", Occupant::characterDevice, "a character device"},
                                     Occupied{"AFifoAsTheJournal", Occupant::fifo, "a FIFO", "-journal"}),
                     testing::Bool()),
    occupantTestName);

// The FIFO comes between the start's look at the name, which found the file there, and its opening of what it found to
// read it: a start that opened the name again rather than the file it found would wait there for a writer. The first
// to read the store is the look at it before anything is written (a plain start's lock opens it to write, which a FIFO
// does not hold up), and the first to read the -journal SQLite's look at a -journal that a kill left, before it rolls
// the store back: the FIFO lies there when SQLite opens it again to do that.
class SwappedInBetweenTheLookAndTheOpening : public SwappedInAsTheStartOpensIt {
protected:
    void SetUp() override {
        SwappedInAsTheStartOpensIt::SetUp();
        runSql(m_store, "CREATE TABLE Earlier (value); DROP TABLE Earlier");
        if (m_path == m_store) {
            return;
        }
        // A change under way, with the -journal it writes, copied in place of the two, as a kill in the middle of a
        // save leaves them. Unsynced, SQLite writes the journal's header at once, as a commit writes it before it
        // changes the file: without it, the -journal would not be taken for one to roll back.
        const std::filesystem::path writing = m_store.parent_path().parent_path() / "Writing.store";
        std::filesystem::copy_file(m_store, writing);
        sqlite3* database = nullptr;
        ASSERT_EQ(sqlite3_open(writing.c_str(), &database), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(database, "PRAGMA synchronous = OFF; BEGIN IMMEDIATE; CREATE TABLE Later (value)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        std::filesystem::copy_file(writing.string() + "-journal", m_path);
        sqlite3_close(database);
        ASSERT_GT(std::filesystem::file_size(m_path), 0u);
    }
};

TEST_P(SwappedInBetweenTheLookAndTheOpening, EndsTheStartAtOnceWithTheRefusal) {
    startWithTheSwap({{"MORROWLEAF_TEST_SWAPPED_AFTER_FINDING", "1"}});
}

// Without /proc what was found is opened by its name again: only when it is still the file found, and never waited on.
TEST_P(SwappedInBetweenTheLookAndTheOpening, EndsTheStartAtOnceWithTheRefusalWithoutProc) {
    startWithTheSwap({{"MORROWLEAF_TEST_SWAPPED_AFTER_FINDING", "1"}, {"MORROWLEAF_TEST_NO_PROC", "1"}});
}

INSTANTIATE_TEST_SUITE_P(
    StoreFiles, SwappedInBetweenTheLookAndTheOpening,
    testing::Values(std::make_tuple(Occupied{"AFifo", Occupant::fifo, "a FIFO"}, true),
                    std::make_tuple(Occupied{"AFifoAsTheJournal", Occupant::fifo, "a FIFO", "-journal"}, false)),
    occupantTestName);

// A window runs on the store and has lost its socket. Another process puts a FIFO at the store's path just while a
// plain start opens it for the store's lock, and puts the store back as soon as that opening returns (the hooks
// exchange the two around it). The start could take no lock on the store, though SQLite would find the store there
// again: it ends with the message it gives for a FIFO at the store's path, and never runs a second window on the store
// without the lock.
TEST_F(StartupFailureTest, AStoreAwayOnlyWhileItsLockOpensItEndsTheStart) {
    ProgramRun program(m_folder.path());
    const std::filesystem::path store = program.storeLocation();
    QProcess& window = program.start();
    // Named once the window has made the store.
    const auto socket = [&] {
        return QDir(program.runtimeFolder()).filePath(SingleInstanceHandOver::socketName(store));
    };
    // Listening, and its store open.
    ASSERT_TRUE(runEventLoopUntil([&] { return program.hasItsStoreOpen() && QFile::exists(socket()); },
                                  std::chrono::seconds(60)))
        << program.account();
    ASSERT_TRUE(QFile::remove(socket()));
    struct stat before {};
    ASSERT_EQ(::lstat(store.c_str(), &before), 0);

    const std::filesystem::path fifo = std::filesystem::path(m_folder.path().toStdString()) / "swapped";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    HookNotices notices(std::filesystem::path(m_folder.path().toStdString()) / "notices", MORROWLEAF_PRELOADED_HOOKS);
    notices.load(program.environment(), {{"MORROWLEAF_TEST_SWAPPED_PATH", store.string()},
                                         {"MORROWLEAF_TEST_SWAPPED_BY", fifo.string()},
                                         {"MORROWLEAF_TEST_SWAPPED_BACK", "1"}});

    // Bounded far above a failed start's second or two.
    const ProgramRun::Result result = program.run({}, 60000);
    EXPECT_TRUE(result.finished) << "a second window runs on the store without its lock: " << result.account();
    EXPECT_EQ(notices.nextLine([] { return true; }, std::chrono::seconds(10)), "swapped " + store.string());
    EXPECT_EQ(notices.nextLine([] { return true; }, std::chrono::seconds(10)), "swapped back " + store.string());
    EXPECT_EQ(result.exitCode, 1) << result.account();
    EXPECT_TRUE(result.standardError.contains(refusal(store, Occupied{"AFifo", Occupant::fifo, "a FIFO"})))
        << result.standardError.toStdString();
    EXPECT_EQ(window.state(), QProcess::Running) << program.account();
    struct stat after {};
    ASSERT_EQ(::lstat(store.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(::lstat(fifo.c_str(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode));
}

// Configurations that once crashed start-up or were taken wrongly, and must start: any text is a locale (one ICU cannot
// make falls back to its root locale), and a real day of another calendar is a day.
// A plain start locks its store file, making it when missing, before it opens the store: never where a -journal that
// a store file moved away left lies, which SQLite would remove with a new store there. The start says so, makes
// nothing, and once the file is back opens it mended.
TEST_F(StartupFailureTest, APlainStartMakesNoStoreWhereAMovedStoreLeftItsJournal) {
    const std::filesystem::path store =
        m_folder.filePath(QStringLiteral("data/Morrowleaf/Morrowleaf.store")).toStdString();
    std::filesystem::create_directories(store.parent_path());
    runSql(store, "CREATE TABLE note (body TEXT); INSERT INTO note VALUES ('kept')");
    endInTheMiddleOfASave(store, "UPDATE note SET body = 'cut'");
    const std::filesystem::path moved = m_folder.filePath(QStringLiteral("Moved.store")).toStdString();
    std::filesystem::rename(store, moved);

    ProgramRun program(m_folder.path());
    program.environment().insert(QStringLiteral("MORROWLEAF_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    const ProgramRun::Result result = program.run();
    EXPECT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(result.standardError.contains(QStringLiteral("there is no store file there, but ") +
                                              QString::fromStdString(store.string()) +
                                              QStringLiteral("-journal lies there")))
        << result.standardError.toStdString();
    EXPECT_FALSE(std::filesystem::exists(store));

    // Put back with its -journal, the cut save is undone.
    std::filesystem::rename(moved, store);
    EXPECT_EQ(fileQueryText(store, "SELECT body FROM note", SQLITE_OPEN_READWRITE), "kept");
}

TEST_F(StartupFailureTest, ConfigurationsAtTheEdgeStartAndShowTheirWindow) {
    struct Case {
        const char* name;
        std::function<void(nlohmann::json&)> change;
    };
    const Case cases[] = {
        {"a twelve-letter language", [](nlohmann::json& json) { json["localeIdentifier"] = "abcdefghijkl"; }},
        {"a very long locale", [](nlohmann::json& json) { json["localeIdentifier"] = std::string(500, 'q'); }},
        {"a locale of punctuation", [](nlohmann::json& json) { json["localeIdentifier"] = "@=;;==_-"; }},
        {"a bogus locale in the Chinese calendar",
         [](nlohmann::json& json) {
             json["localeIdentifier"] = "abcdefghijklmnop_XX";
             json["calendarIdentifier"] = "chinese";
             json["today"] = {{"era", 78}, {"year", 43}, {"month", 1}, {"day", 21}, {"isLeapMonth", false}};
         }},
        {"a day of the Hebrew calendar",
         [](nlohmann::json& json) {
             json["calendarIdentifier"] = "hebrew";
             json["today"] = {{"year", 5786}, {"month", 1}, {"day", 10}, {"isLeapMonth", false}};
         }},
        // Padded below to the size bound exactly, which is still allowed.
        {"a file of exactly the size bound", [](nlohmann::json& json) { json["padding"] = ""; }},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto json = validConfiguration(m_folder.path());
        item.change(json);
        const QByteArray text = json.contains("padding") ? paddedTo(json, ApplicationConfiguration::maximumFileSize)
                                                         : QByteArray::fromStdString(json.dump());
        const ProgramRun::Result result = runWithConfiguration(write(QStringLiteral("edge.json"), text));
        EXPECT_TRUE(result.finished) << result.account();
        EXPECT_EQ(result.exitCode, 0) << result.account();
        EXPECT_TRUE(result.standardOutput.contains(QStringLiteral("first-frame")));
    }
}

} // namespace StartupFailureTests
