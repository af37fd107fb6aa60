#include "Platform/ModelStore.h"
#include "Support/CaseInsensitiveMount.h"
#include "Support/FileBytes.h"
#include "Support/GuardedStore.h"
#include "Support/HookNotices.h"
#include "Support/KilledWriter.h"
#include "Support/SqliteFile.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// A store file is open under one name at a time, and a name is what its folder takes for one: in a folder that looks
// names up without regard to case, every spelling of a name is that one entry, with one -wal beside it; where case
// counts, two spellings are two names (hard links), each with a -wal of its own. Openings under two names take turns,
// and the openings of one process keep the locks they share on the file.

extern char** environ;

namespace StoreFileNameLockTests {

namespace fs = std::filesystem;
using GuardedStore::insert;
using GuardedStore::openingFailure;
using GuardedStore::startKilledAfterSaving;
using GuardedStore::storedKeys;
using GuardedStore::waitUntilKilled;

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : " ") + key;
    }
    return text;
}

// Opens the store at `path` while another opening has it, reads what it holds, saves `key` and closes it: the keys it
// read, or why it did not open.
std::string openReadAndSave(const fs::path& path, const std::string& key) {
    try {
        const auto store = GuardedStore::open(path);
        const std::string keys = joined(storedKeys(store->mainContext()));
        insert(store->mainContext(), key, 2);
        return keys;
    } catch (const ModelStoreError& error) {
        return error.message();
    }
}

// The same, in a process of its own (a forked child would share this process's open files, and with them its locks),
// saving at `position`.
std::string openReadAndSaveInAnotherProcessAt(const fs::path& path, const std::string& key, int position) {
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        return std::string("no pipe: ") + std::strerror(errno);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> words{MORROWLEAF_GUARDED_STORE_PROGRAM, path.string(), key, std::to_string(position)};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string said;
    char buffer[4096];
    ssize_t count = 0;
    while (spawned == 0 &&
           ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
        said.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return "the other process failed (" + std::to_string(status) + "): " + said;
    }
    return said;
}

std::string openReadAndSaveInAnotherProcess(const fs::path& path, const std::string& key) {
    return openReadAndSaveInAnotherProcessAt(path, key, 2);
}

// A second opening of a store, in this process and in another.
struct Opening {
    const char* name;
    std::string (*openReadAndSave)(const fs::path&, const std::string&);
};
constexpr Opening openings[] = {{"in this process", openReadAndSave},
                            {"in another process", openReadAndSaveInAnotherProcess}};

// GuardedStoreProgram on `path`, saving `key`, started with the preloaded hooks and their variables `hooks`.
std::unique_ptr<QProcess> startWithHooks(const HookNotices& notices, const fs::path& path, const std::string& key,
                                         const std::map<std::string, std::string>& hooks) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    notices.load(environment, hooks);
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(MORROWLEAF_GUARDED_STORE_PROGRAM),
                   {QString::fromStdString(path.string()), QString::fromStdString(key)});
    return process;
}

// Whether the process is stopped by a signal: the state letter after the command in /proc/<pid>/stat.
bool isStopped(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

class StoreFileNameLockTests : public testing::Test {
protected:
    fs::path folder() const { return fs::path(m_folder.path().toStdString()); }

    // A folder of its own for `item` in a folder that ignores case; absent when none can be mounted here
    // (`m_mount->unavailable()` says why).
    std::optional<fs::path> folderIgnoringCase(const std::string& item) {
        if (!m_mount) {
            m_mount.emplace(folder() / "backing", folder() / "ignoring case");
        }
        if (m_mount->unavailable()) {
            return std::nullopt;
        }
        fs::create_directories(m_mount->path() / item);
        return m_mount->path() / item;
    }
    fs::path backingOf(const fs::path& mounted) const {
        return m_mount->backing() / fs::relative(mounted, m_mount->path());
    }

    QTemporaryDir m_folder;
    std::optional<CaseInsensitiveMount> m_mount;
};

// `Test.store` and `TEST.STORE` are one entry of a folder that ignores case: while the store is open through one, an
// opening through the other, in this process or another, goes on with it, each sees what the other saved, and the
// folder holds one -wal beside it.
TEST_F(StoreFileNameLockTests, InAFolderThatIgnoresCaseEverySpellingIsOneName) {
    for (const Opening& item : openings) {
        SCOPED_TRACE(item.name);
        const std::optional<fs::path> shared = folderIgnoringCase(item.name);
        if (!shared) {
            GTEST_SKIP() << *m_mount->unavailable();
        }
        const auto store = GuardedStore::open(*shared / "Test.store");
        insert(store->mainContext(), "first", 1);

        EXPECT_EQ(item.openReadAndSave(*shared / "TEST.STORE", "second"), "first");
        EXPECT_EQ(joined(storedKeys(store->mainContext())), "first second");
        EXPECT_EQ(namesIn(backingOf(*shared)),
                  (std::set<std::string>{"Test.store", "Test.store-shm", "Test.store-wal"}));
    }
}

// A copy killed while the store is open through one spelling leaves its change in the -wal beside that name, which is
// the -wal beside every spelling: opened through another, the store takes it in as its own, whether the file's record
// names the -wal or was written by the earlier version, which named no -wal.
TEST_F(StoreFileNameLockTests, AStoreKilledUnderOneSpellingOpensUnderAnotherWithItsChange) {
    struct Case {
        const char* name;
        const char* killedAs;
        const char* openedAs;
        bool recordOfTheEarlierVersion;
    };
    const Case cases[] = {
        {"recorded", "Test.store", "TEST.STORE", false},
        {"recorded, killed under a new spelling", "TEST.STORE", "test.store", false},
        {"recorded by the earlier version", "Test.store", "TEST.STORE", true},
        {"recorded by the earlier version, killed under a new spelling", "TEST.STORE", "Test.store", true},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        const std::optional<fs::path> shared = folderIgnoringCase(item.name);
        if (!shared) {
            GTEST_SKIP() << *m_mount->unavailable();
        }
        insert(GuardedStore::open(*shared / "Test.store")->mainContext(), "first", 1);
        ASSERT_NO_FATAL_FAILURE(waitUntilKilled(startKilledAfterSaving(*shared / item.killedAs, "killed")));
        if (item.recordOfTheEarlierVersion) {
            // A key, a zero byte and the full path the file was open under.
            const std::string record = std::string("1/", 3) + (*shared / item.killedAs).string();
            ASSERT_EQ(::setxattr((*shared / "Test.store").c_str(), "user.morrowleaf.openedAs", record.data(),
                                 record.size(), 0),
                      0)
                << std::strerror(errno);
        }
        std::vector<std::string> logs;
        for (const std::string& name : namesIn(backingOf(*shared))) {
            if (name.ends_with("-wal")) {
                logs.push_back(name);
            }
        }
        EXPECT_EQ(logs.size(), 1u) << joined(logs);

        const auto store = GuardedStore::open(*shared / item.openedAs);
        EXPECT_EQ(joined(storedKeys(store->mainContext())), "first killed");
    }
}

// Open through two spellings at once, by two processes, the store closes as under one name: once the last of them has
// closed, whichever spelling it opened, the file's record names no -wal, and a copy of the old -wal put back beside
// the file (from a backup of the folder taken while it was open) is never laid over the file.
TEST_F(StoreFileNameLockTests, AnOldLogIsNeverTakenInOnceOpeningsThroughTwoSpellingsHaveClosed) {
    const std::optional<fs::path> shared = folderIgnoringCase("closed");
    if (!shared) {
        GTEST_SKIP() << *m_mount->unavailable();
    }
    const fs::path store = *shared / "Test.store";
    const fs::path log = store.string() + "-wal";
    insert(GuardedStore::open(store)->mainContext(), "first", 1);
    std::string stale;
    {
        const auto opened = GuardedStore::open(store);
        // Merged: the other process starts the next -wal, and closes before the last opening does.
        runSql(store, "PRAGMA wal_checkpoint(TRUNCATE)");
        ASSERT_EQ(fs::file_size(log), 0u);
        EXPECT_EQ(openReadAndSaveInAnotherProcess(*shared / "TEST.STORE", "later"), "first");
        stale = readFileBytes(log);
        ASSERT_FALSE(stale.empty());
    }
    ASSERT_FALSE(fs::exists(log));
    writeFileBytes(log, stale);
    EXPECT_THAT(openingFailure(store),
                testing::StartsWith("Opening the store at " + store.string() + " failed: " + log.string() +
                                    " beside it holds changes saved by a copy of Quillory that ended without closing "
                                    "a store, and they cannot be told to belong to this store file as it is now"));
}

// Where case counts, `Test.store`, `TEST.STORE` and `test.store` are three names of the file (hard links), each with a
// -wal of its own: while it is open under one, it opens under no other, in this process or another, and nothing is
// made beside the others.
TEST_F(StoreFileNameLockTests, WhereCaseCountsEverySpellingIsANameOfItsOwn) {
    const fs::path first = folder() / "Test.store";
    insert(GuardedStore::open(first)->mainContext(), "first", 1);
    for (const char* spelling : {"TEST.STORE", "test.store"}) {
        fs::create_hard_link(first, folder() / spelling);
    }
    const auto store = GuardedStore::open(first);
    for (const Opening& item : openings) {
        for (const char* spelling : {"TEST.STORE", "test.store"}) {
            SCOPED_TRACE(std::string(item.name) + ", " + spelling);
            const fs::path other = folder() / spelling;
            EXPECT_THAT(item.openReadAndSave(other, "second"),
                        testing::StartsWith("Opening the store at " + other.string() +
                                            " failed: its file is open under another name, " + first.string() +
                                            ", at the same time"));
            EXPECT_FALSE(fs::exists(other.string() + "-wal"));
            EXPECT_FALSE(fs::exists(other.string() + "-shm"));
        }
    }
    EXPECT_EQ(joined(storedKeys(store->mainContext())), "first");
}

// Openings of the file under two names, in two processes at once, take turns: while one is in its turn (the hooks stop
// it just after it took it), the other is refused its own and waits for it, rather than lock its name and look for the
// other's at the same moment, where each would find the other's and neither go on.
TEST_F(StoreFileNameLockTests, OpeningsUnderTwoNamesTakeTurns) {
    fs::create_directories(folder() / "a");
    fs::create_directories(folder() / "b");
    const fs::path first = fs::canonical(folder() / "a") / "Test.store";
    const fs::path second = fs::canonical(folder() / "b") / "Test.store";
    insert(GuardedStore::open(first)->mainContext(), "first", 1);
    fs::create_hard_link(first, second);
    HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);

    const auto inItsTurn =
        startWithHooks(notices, first, "a", {{"MORROWLEAF_TEST_STOPPED_LOCK_FOLDER", first.parent_path().string()}});
    ASSERT_EQ(notices.nextLine([&] { return inItsTurn->waitForFinished(0); }, std::chrono::seconds(60)),
              "stopped lock " + first.string());
    // The notice comes just before the stop: a continue sent earlier would be lost.
    while (!isStopped(inItsTurn->processId())) {
        ASSERT_FALSE(inItsTurn->waitForFinished(10)) << "the opening in its turn ended";
    }
    const auto waiting =
        startWithHooks(notices, second, "b", {{"MORROWLEAF_TEST_REFUSED_LOCK_FOLDER", second.parent_path().string()}});
    EXPECT_EQ(notices.nextLine([&] { return waiting->waitForFinished(0); }, std::chrono::seconds(60)),
              "refused lock " + second.string());

    ASSERT_EQ(::kill(static_cast<pid_t>(inItsTurn->processId()), SIGCONT), 0);
    for (QProcess* opening : {inItsTurn.get(), waiting.get()}) {
        EXPECT_TRUE(opening->state() == QProcess::NotRunning || opening->waitForFinished(60000));
        EXPECT_EQ(opening->exitStatus(), QProcess::NormalExit);
    }
    EXPECT_EQ(integrityCheck(first), "ok");
}

// A second opening of the store in this process, opened and closed beside the first, closes no descriptor of the file:
// that would end every lock this process holds on it, SQLite's among them. Another process closing the store would then
// take itself for the last, merge the -wal and remove it, and what this process saves after would go into a -wal no
// other opening sees: lost to a later opening, and laid over the file once this one closes.
TEST_F(StoreFileNameLockTests, ASecondOpeningInThisProcessLeavesSqlitesLocksOnTheFile) {
    const fs::path path = folder() / "Test.store";
    {
        const auto store = GuardedStore::open(path);
        insert(store->mainContext(), "first", 1);
        // Opened and closed again beside it.
        GuardedStore::open(path);
        EXPECT_EQ(openReadAndSaveInAnotherProcess(path, "other"), "first");
        insert(store->mainContext(), "later", 3);
        EXPECT_EQ(openReadAndSaveInAnotherProcessAt(path, "last", 4), "first other later");
    }
    EXPECT_EQ(integrityCheck(path), "ok");
    EXPECT_EQ(joined(storedKeys(path)), "first other later last");
}

} // namespace StoreFileNameLockTests
