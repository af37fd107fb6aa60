#include "EndToEnd/EndToEndTest.h"
#include "Support/FileBytes.h"
#include "Support/HookNotices.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The built program's start and the -wal beside a name of its store: in what order the store file's record of the name
// and SQLite's -wal reach the disk, and how a start judges the -wal a killed copy left, beside the name it opens the
// store by or beside the name the store was last open under. The preloaded hooks stand in for what a start cannot be
// made to meet otherwise: a -wal it may not read, a start without /proc, another process putting something at the
// -wal's name while the start looks at it.

namespace StoreFileNameEndToEndTests {

namespace fs = std::filesystem;

// Which -wal the start judges: the one beside the name it opens the store by, or the one beside the name the store
// file's record says it was last open under.
enum class Side { ownName, recordedName };

class StoreFileNameEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        fs::create_directories(folder() / "a");
        fs::create_directories(folder() / "b");
        m_first = childConfiguration();
        m_first.storeURL = fs::canonical(folder() / "a") / "Morrowleaf.store";
        m_second = m_first;
        m_second.storeURL = fs::canonical(folder() / "b") / "Morrowleaf.store";
    }

    // The -wal beside a/, the name the killed copy had the store open under.
    fs::path log() const { return m_first.storeURL.string() + "-wal"; }

    // A copy killed while it had the store open under a/ (the program's own store, in a child process), after it saved
    // an activity to one an earlier run left: the activity is in the -wal beside that name, which the file's record
    // names. Returns the configuration of the start that judges that -wal: under a/ itself, or under b/, a hard link to
    // the file made afterwards.
    ApplicationConfiguration leaveAKilledCopy(Side side) {
        seed(m_first, [](LocalPersistence& store) { addActivity(store, 1, gregorianDay(2026, 3, 1)); });
        // A process of its own, killed before it closes the store, as SIGKILL or a power cut ends a program.
        const pid_t child = ::fork();
        if (child == 0) {
            seed(m_first, [](LocalPersistence& store) {
                addActivity(store, 2, gregorianDay(2026, 3, 1));
                ::raise(SIGKILL);
            });
            ::_exit(1);
        }
        int status = 0;
        EXPECT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the copy ended with status " << status;
        EXPECT_GT(fs::exists(log()) ? fs::file_size(log()) : 0u, 0u);
        if (side == Side::ownName) {
            return m_first;
        }
        fs::create_hard_link(m_first.storeURL, m_second.storeURL);
        return m_second;
    }

    struct Started {
        ByHand ended;
        // What the hooks said.
        std::vector<std::string> notices;
    };

    // A plain start on `configuration`'s store with the preloaded hooks and their variables `hooks`, which ends after
    // its first frame when it goes on. A start without /proc must show that the hooks refused it a reopening there.
    Started start(const ApplicationConfiguration& configuration,
                  const std::map<std::string, std::string>& hooks) const {
        HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
        const char* sanitizer = std::getenv("ASAN_OPTIONS");
        std::map<std::string, std::string> variables =
            notices.environment(sanitizer != nullptr ? sanitizer : "", hooks);
        variables["MORROWLEAF_EXIT_AFTER_FIRST_FRAME"] = "1";
        Started started{
            runByHand(std::nullopt, writeConfiguration(configuration), std::nullopt, std::nullopt, variables), {}};
        started.notices = notices.linesLeft();
        if (hooks.contains("MORROWLEAF_TEST_NO_PROC")) {
            EXPECT_TRUE(HookNotices::refusedProcReopening(started.notices));
        }
        return started;
    }

    // How a start on `side` begins to refuse the -wal beside a/ when it cannot read it: up to the reason it gives, in
    // brackets.
    std::string cannotRead(Side side) const {
        if (side == Side::ownName) {
            return "Unable to start Quillory: Opening the store at " + m_first.storeURL.string() +
                   " failed: " + log().string() +
                   " beside it cannot be read to tell whether it holds changes of this store (";
        }
        return "Unable to start Quillory: Opening the store at " + m_second.storeURL.string() +
               " failed: its file was last open at " + m_first.storeURL.string() +
               " by a copy of Quillory that ended without closing it, and " + log().string() +
               ", which may hold the changes it saved then, cannot be read (";
    }

    ApplicationConfiguration m_first;
    ApplicationConfiguration m_second;
};

// The store file's record of the name it is open under, with the -wal that holds its changes, is on the disk before
// SQLite writes the first bytes of that -wal: a power cut just after them leaves a record that names the -wal, and a
// start under another name then knows to look at it. The hooks tell, in order, each change of the store file's record,
// each sync of the file, and each -wal header SQLite writes; a start on a new store writes its tables.
TEST_F(StoreFileNameEndToEndTest, TheRecordIsOnTheDiskBeforeTheLogItNamesIsWritten) {
    const Started started =
        start(m_first, {{"MORROWLEAF_TEST_WRITE_ORDER_FOLDER", m_first.storeURL.parent_path().string()}});
    EXPECT_EQ(started.ended.exitCode, 0) << started.ended.standardError;

    const std::string store = m_first.storeURL.string();
    std::optional<bool> recordSynced;
    bool headerWritten = false;
    for (const std::string& line : started.notices) {
        if (line == "attribute " + store) {
            recordSynced = false;
        } else if (line == "synced " + store && recordSynced) {
            recordSynced = true;
        } else if (line == "log header " + log().string()) {
            headerWritten = true;
            EXPECT_EQ(recordSynced, true) << testing::PrintToString(started.notices);
        }
    }
    EXPECT_TRUE(headerWritten) << testing::PrintToString(started.notices);
}

// How the -wal beside a/ cannot be read.
enum class Unreadable {
    // Permission to read it is missing (the hooks refuse it: the tests run as root).
    permissionDenied,
    // It has a version SQLite refuses.
    anotherVersion,
};

struct UnreadableLog {
    const char* name;
    Side side;
    Unreadable unreadable;
    // The reason the start gives.
    const char* reason;
};

void PrintTo(const UnreadableLog& unreadable, std::ostream* stream) {
    *stream << unreadable.name;
}

class UnreadableLogEndToEndTest : public StoreFileNameEndToEndTest,
                                  public testing::WithParamInterface<UnreadableLog> {};

// The -wal a killed copy left, beside the name the start opens the store by or beside the name the record says the
// store was last open under, cannot be read: the changes it may hold cannot be told from nothing, and are never taken
// for nothing. The start ends with a message naming the -wal and why, and leaves the store file and the -wal as they
// were.
TEST_P(UnreadableLogEndToEndTest, EndsTheStartWithAMessageNamingIt) {
    const UnreadableLog& item = GetParam();
    const ApplicationConfiguration configuration = leaveAKilledCopy(item.side);
    std::map<std::string, std::string> hooks;
    switch (item.unreadable) {
    case Unreadable::permissionDenied:
        // Beside the store's own name the file itself must stay readable: only the -wal is refused.
        if (item.side == Side::ownName) {
            hooks["MORROWLEAF_TEST_UNREADABLE_FILE"] = log().string();
        } else {
            hooks["MORROWLEAF_TEST_UNREADABLE_FOLDER"] = log().parent_path().string();
        }
        break;
    case Unreadable::anotherVersion: {
        // The header's file format version, a big-endian word at offset 4 (SQLite's is 3007000).
        std::string bytes = readFileBytes(log());
        bytes.replace(4, 4, std::string("\x00\x2d\xe2\x19", 4));
        writeFileBytes(log(), bytes);
        break;
    }
    }
    const std::string storeBytes = readFileBytes(m_first.storeURL);
    const std::string logBytes = readFileBytes(log());

    const Started started = start(configuration, hooks);
    EXPECT_FALSE(started.ended.crashed);
    EXPECT_EQ(started.ended.exitCode, 1);
    EXPECT_THAT(started.ended.standardError, testing::HasSubstr(cannotRead(item.side) + item.reason + ")"));
    EXPECT_TRUE(readFileBytes(m_first.storeURL) == storeBytes);
    EXPECT_TRUE(readFileBytes(log()) == logBytes);
    EXPECT_FALSE(fs::exists(m_second.storeURL.string() + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(
    Logs, UnreadableLogEndToEndTest,
    testing::Values(UnreadableLog{"BesideItsOwnNameWithoutPermission", Side::ownName, Unreadable::permissionDenied,
                                  "Permission denied"},
                    UnreadableLog{"BesideTheRecordedNameWithoutPermission", Side::recordedName,
                                  Unreadable::permissionDenied, "Permission denied"},
                    UnreadableLog{"BesideItsOwnNameOfAnotherVersion", Side::ownName, Unreadable::anotherVersion,
                                  "it cannot be read as SQLite reads it"},
                    UnreadableLog{"BesideTheRecordedNameOfAnotherVersion", Side::recordedName,
                                  Unreadable::anotherVersion, "it cannot be read as SQLite reads it"}),
    [](const testing::TestParamInfo<UnreadableLog>& parameter) { return std::string(parameter.param.name); });

// What another process puts at the -wal's name while the start judges it.
enum class Occupant { fifo, linkToAFifo, copyOfTheLog };

// When: just after the start's look at the name found the -wal there, or just as the start, without /proc, opens again
// by its name what it found, after its last look at the name.
enum class Moment { afterTheLook, atTheReopening };

struct Swap {
    const char* name;
    Side side;
    Occupant occupant;
    Moment moment;
    // Whether the start names the -wal a FIFO (else it says that it cannot read it).
    bool namedAFifo;
    // Whether the start may open what was put there: only what takes the name in the very moment it is opened.
    bool mayBeOpened;
};

void PrintTo(const Swap& swap, std::ostream* stream) {
    *stream << swap.name;
}

// Tells whether anything opened the file at a path (a link's target), from now on.
class OpeningWatch {
public:
    explicit OpeningWatch(const fs::path& path) : m_watch(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(::inotify_add_watch(m_watch, path.c_str(), IN_OPEN), 0);
    }
    ~OpeningWatch() { ::close(m_watch); }
    OpeningWatch(const OpeningWatch&) = delete;
    OpeningWatch& operator=(const OpeningWatch&) = delete;

    bool opened() const {
        alignas(inotify_event) char events[4096];
        return ::read(m_watch, events, sizeof events) > 0;
    }

private:
    int m_watch;
};

class SwappedLogEndToEndTest : public StoreFileNameEndToEndTest, public testing::WithParamInterface<Swap> {};

// Without /proc, the start opens the -wal it judges again by its name. Another process puts a FIFO there, a link to
// one, or another regular file (a copy of the -wal, with its very changes) just after the start's look at the name, or
// just as it opens it again: the start reads only the file it found, never waits on what it opens, never follows a link
// at the end of the name, and opens nothing that took the name before that very moment. It ends with a message naming
// the -wal and leaves what lies there as it is.
TEST_P(SwappedLogEndToEndTest, OnlyTheFileFoundIsReadWithoutProc) {
    const Swap& item = GetParam();
    const ApplicationConfiguration configuration = leaveAKilledCopy(item.side);
    const fs::path occupant = folder() / "occupant";
    switch (item.occupant) {
    case Occupant::fifo:
        ASSERT_EQ(::mkfifo(occupant.c_str(), 0600), 0);
        break;
    case Occupant::linkToAFifo:
        ASSERT_EQ(::mkfifo((folder() / "fifo").c_str(), 0600), 0);
        fs::create_symlink(folder() / "fifo", occupant);
        break;
    case Occupant::copyOfTheLog:
        fs::copy_file(log(), occupant);
        break;
    }
    struct stat placed {};
    ASSERT_EQ(::lstat(occupant.c_str(), &placed), 0);
    const OpeningWatch watch(occupant);

    const Started started =
        start(configuration, {{"MORROWLEAF_TEST_NO_PROC", "1"},
                              {"MORROWLEAF_TEST_SWAPPED_PATH", log().string()},
                              {"MORROWLEAF_TEST_SWAPPED_BY", occupant.string()},
                              {item.moment == Moment::afterTheLook ? "MORROWLEAF_TEST_SWAPPED_AFTER_FINDING"
                                                                   : "MORROWLEAF_TEST_SWAPPED_AT_REOPENING",
                               "1"}});
    EXPECT_THAT(started.notices, testing::Contains("swapped " + log().string()));
    EXPECT_FALSE(started.ended.crashed);
    EXPECT_EQ(started.ended.exitCode, 1);
    const std::string said = !item.namedAFifo ? cannotRead(item.side)
                             : item.side == Side::ownName
                                 ? "Unable to start Quillory: Opening the store at " + m_first.storeURL.string() +
                                       " failed: " + log().string() + " is a FIFO, not a regular file"
                                 : cannotRead(item.side) + "it is a FIFO, not a regular file)";
    EXPECT_THAT(started.ended.standardError, testing::HasSubstr(said));
    if (!item.mayBeOpened) {
        EXPECT_FALSE(watch.opened());
    }
    struct stat after {};
    ASSERT_EQ(::lstat(log().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, placed.st_ino);
    EXPECT_FALSE(fs::exists(m_second.storeURL.string() + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(Swaps, SwappedLogEndToEndTest,
                         testing::Values(Swap{"AFifoBesideItsOwnNameAfterTheLook", Side::ownName, Occupant::fifo,
                                              Moment::afterTheLook, true, false},
                                         Swap{"ALinkToAFifoBesideItsOwnNameAfterTheLook", Side::ownName,
                                              Occupant::linkToAFifo, Moment::afterTheLook, true, false},
                                         Swap{"ACopyBesideItsOwnNameAfterTheLook", Side::ownName,
                                              Occupant::copyOfTheLog, Moment::afterTheLook, false, false},
                                         Swap{"AFifoBesideItsOwnNameAtTheReopening", Side::ownName, Occupant::fifo,
                                              Moment::atTheReopening, true, true},
                                         Swap{"ALinkToAFifoBesideItsOwnNameAtTheReopening", Side::ownName,
                                              Occupant::linkToAFifo, Moment::atTheReopening, false, false},
                                         Swap{"ACopyBesideItsOwnNameAtTheReopening", Side::ownName,
                                              Occupant::copyOfTheLog, Moment::atTheReopening, false, true},
                                         Swap{"AFifoBesideTheRecordedNameAfterTheLook", Side::recordedName,
                                              Occupant::fifo, Moment::afterTheLook, true, false},
                                         Swap{"ALinkToAFifoBesideTheRecordedNameAfterTheLook", Side::recordedName,
                                              Occupant::linkToAFifo, Moment::afterTheLook, true, false},
                                         Swap{"ACopyBesideTheRecordedNameAfterTheLook", Side::recordedName,
                                              Occupant::copyOfTheLog, Moment::afterTheLook, false, false},
                                         Swap{"AFifoBesideTheRecordedNameAtTheReopening", Side::recordedName,
                                              Occupant::fifo, Moment::atTheReopening, true, true},
                                         Swap{"ALinkToAFifoBesideTheRecordedNameAtTheReopening", Side::recordedName,
                                              Occupant::linkToAFifo, Moment::atTheReopening, false, false},
                                         Swap{"ACopyBesideTheRecordedNameAtTheReopening", Side::recordedName,
                                              Occupant::copyOfTheLog, Moment::atTheReopening, false, true}),
                         [](const testing::TestParamInfo<Swap>& parameter) {
                             return std::string(parameter.param.name);
                         });

} // namespace StoreFileNameEndToEndTests
