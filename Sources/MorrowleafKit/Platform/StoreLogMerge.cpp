#include "Platform/StoreLogMerge.h"

#include "Platform/ModelStoreError.h"
#include "Platform/SqliteDatabase.h"

#include <QMetaObject>
#include <algorithm>
#include <sqlite3.h>
#include <utility>

namespace {

// After a merge that failed (a full disk, an I/O error), the next try comes later.
constexpr std::chrono::milliseconds failedMergeDelay{5000};

} // namespace

std::unique_ptr<StoreLogMerge> StoreLogMerge::make(const std::string& fileName, SqliteDatabase& owner,
                                                   std::function<void()> mergedWhole) {
    std::unique_ptr<SqliteDatabase> connection;
    try {
        connection = std::make_unique<SqliteDatabase>(fileName, SQLITE_OPEN_READWRITE);
        // Never the last to close: the opening's own connection merges what is left when it closes.
        connection->setCheckpointOnClose(false);
        connection->execute("PRAGMA synchronous = FULL");
        // A first read: SQLite now knows the file's -wal.
        connection->queryInteger("PRAGMA schema_version");
    } catch (const ModelStoreError&) {
        return nullptr;
    }
    if (connection->hasMoved()) {
        return nullptr;
    }
    return std::unique_ptr<StoreLogMerge>(new StoreLogMerge(std::move(connection), owner, std::move(mergedWhole)));
}

StoreLogMerge::StoreLogMerge(std::unique_ptr<SqliteDatabase> connection, SqliteDatabase& owner,
                             std::function<void()> mergedWhole)
    : m_connection(std::move(connection)), m_owner(owner), m_mergedWhole(std::move(mergedWhole)) {
    m_delay.setSingleShot(true);
    m_delay.setTimerType(Qt::PreciseTimer);
    connect(&m_delay, &QTimer::timeout, this, &StoreLogMerge::request);
}

StoreLogMerge::~StoreLogMerge() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_worker.joinable()) {
        m_worker.join();
    }
}

void StoreLogMerge::changed(int frames) {
    ++m_changes;
    const auto now = std::chrono::steady_clock::now();
    if (!m_firstPending) {
        m_firstPending = now;
    }
    if (frames >= largeLog) {
        m_delay.stop();
        request();
        return;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_firstPending);
    m_delay.start(std::clamp(longestDelay - waited, std::chrono::milliseconds(0), idleDelay));
}

void StoreLogMerge::request() {
    if (m_running) {
        // Asked again when this one ends: the changes it may have missed restarted the delay meanwhile.
        return;
    }
    m_running = true;
    {
        const std::lock_guard lock(m_mutex);
        m_request = m_changes;
    }
    // Started with the first merge: a store that never changes needs no thread.
    if (!m_worker.joinable()) {
        m_worker = std::thread([this] { work(); });
    }
    m_wake.notify_one();
}

void StoreLogMerge::finished(Outcome outcome, std::uint64_t requestedChange) {
    m_running = false;
    switch (outcome) {
    case Outcome::merged:
        if (m_changes != requestedChange) {
            if (!m_delay.isActive()) {
                m_delay.start(0);
            }
            return;
        }
        if (!emptyLog()) {
            m_delay.start(idleDelay);
            return;
        }
        m_firstPending.reset();
        Q_EMIT merged();
        return;
    case Outcome::busy:
        m_delay.start(idleDelay);
        return;
    case Outcome::failed:
        m_delay.start(failedMergeDelay);
        return;
    }
}

void StoreLogMerge::work() {
    for (;;) {
        std::uint64_t requested = 0;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_request.has_value(); });
            if (m_stopping) {
                return;
            }
            requested = *std::exchange(m_request, std::nullopt);
        }
        const Outcome outcome = mergeOnce();
        // Delivered on the thread this object lives on; the destructor waits for this thread before it goes.
        QMetaObject::invokeMethod(
            this, [this, outcome, requested] { finished(outcome, requested); }, Qt::QueuedConnection);
    }
}

// Copies the -wal into the file and syncs it, without waiting for anyone and without touching the -wal's header: the
// connections that save read on with what they have cached.
StoreLogMerge::Outcome StoreLogMerge::mergeOnce() {
    int logFrames = 0;
    int mergedFrames = 0;
    const int result = sqlite3_wal_checkpoint_v2(m_connection->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                                 &logFrames, &mergedFrames);
    if (result == SQLITE_BUSY || (result == SQLITE_OK && mergedFrames < logFrames)) {
        return Outcome::busy;
    }
    if (result != SQLITE_OK) {
        return Outcome::failed;
    }
    if (m_mergedWhole) {
        m_mergedWhole();
    }
    return Outcome::merged;
}

// With everything merged, the -wal is emptied by the connection that saves, which then starts the next one afresh and
// keeps its cache (emptied by another connection, the -wal would look changed to it, and it would read everything
// again). Nothing is left to copy, so this takes a moment; it waits for no reader: one that holds the -wal makes it
// wait for the next try.
bool StoreLogMerge::emptyLog() {
    sqlite3* database = m_owner.handle();
    const std::int64_t patience = m_owner.queryInteger("PRAGMA busy_timeout");
    sqlite3_busy_timeout(database, 0);
    int logFrames = 0;
    int mergedFrames = 0;
    const int result =
        sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &mergedFrames);
    sqlite3_busy_timeout(database, static_cast<int>(patience));
    return result == SQLITE_OK;
}
