#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class SqliteDatabase;

// Merges an open store's -wal into its file a moment after the last change, so that the store file by itself holds
// every saved change soon after it was made: a copy, a move or a backup of the file alone holds them, and a process
// that is killed, or a power cut, leaves at most the last moment's changes beside it. The -wal is then emptied, so that
// nothing is left beside the name to be laid over the file again.
//
// The merge runs on a thread of its own, through a connection of its own, and never holds up the thread that saves: it
// copies what the -wal holds into the file while saves go on. The saving connection then empties the -wal, which takes
// a moment once everything is copied, and only when nothing reads it (else it tries again a moment later). One is
// made for each store opened on disk.
class StoreLogMerge : public QObject {
    Q_OBJECT

public:
    // Nothing saved for this long: the -wal is merged.
    static constexpr std::chrono::milliseconds idleDelay{1000};
    // Saves that go on without a pause are merged at the latest this long after the first of them.
    static constexpr std::chrono::milliseconds longestDelay{5000};
    // A -wal this long (in pages) is merged at once.
    static constexpr int largeLog = 1000;

    // For the store SQLite has open as `fileName` through `owner`, the connection that saves (on this thread);
    // `mergedWhole` is called on the merge's own thread each time the -wal has been merged into the file whole. Absent
    // when a connection of its own cannot be opened on that very file (it was moved or replaced since).
    static std::unique_ptr<StoreLogMerge> make(const std::string& fileName, SqliteDatabase& owner,
                                               std::function<void()> mergedWhole);
    // Waits for a merge under way to end.
    ~StoreLogMerge() override;
    StoreLogMerge(const StoreLogMerge&) = delete;
    StoreLogMerge& operator=(const StoreLogMerge&) = delete;

    // A transaction was committed, and the -wal holds `frames` pages; 0 after opening, when the -wal may hold what an
    // earlier opening left.
    void changed(int frames);

    // Whether every change saved so far has been merged and the -wal emptied.
    bool isSettled() const { return !m_firstPending && !m_running; }

Q_SIGNALS:
    // A merge ended with every change saved before it in the file, and the -wal emptied.
    void merged();

private:
    enum class Outcome { merged, busy, failed };

    StoreLogMerge(std::unique_ptr<SqliteDatabase> connection, SqliteDatabase& owner, std::function<void()> mergedWhole);
    void request();
    void finished(Outcome outcome, std::uint64_t requestedChange);
    void work();
    Outcome mergeOnce();
    bool emptyLog();

    std::unique_ptr<SqliteDatabase> m_connection;
    SqliteDatabase& m_owner;
    std::function<void()> m_mergedWhole;
    QTimer m_delay;
    // The moment of the first change not yet merged.
    std::optional<std::chrono::steady_clock::time_point> m_firstPending;
    std::uint64_t m_changes = 0;
    bool m_running = false;

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::uint64_t> m_request;
    bool m_stopping = false;
    std::thread m_worker;
};
