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

std::unique_ptr<StoreLogMerge> StoreLogMerge::make(const std::string& fileName) {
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
    return std::unique_ptr<StoreLogMerge>(new StoreLogMerge(std::move(connection)));
}

StoreLogMerge::StoreLogMerge(std::unique_ptr<SqliteDatabase> connection) : m_connection(std::move(connection)) {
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
        if (m_changes == requestedChange) {
            m_firstPending.reset();
            Q_EMIT merged();
        } else if (!m_delay.isActive()) {
            m_delay.start(0);
        }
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

// Copies the -wal into the file without waiting for anyone, then empties it if nothing uses it meanwhile.
StoreLogMerge::Outcome StoreLogMerge::mergeOnce() {
    sqlite3* database = m_connection->handle();
    int logFrames = 0;
    int mergedFrames = 0;
    int result = sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &mergedFrames);
    if (result == SQLITE_BUSY) {
        return Outcome::busy;
    }
    if (result != SQLITE_OK) {
        return Outcome::failed;
    }
    if (mergedFrames < logFrames) {
        return Outcome::busy;
    }
    result = sqlite3_wal_checkpoint_v2(database, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &mergedFrames);
    if (result == SQLITE_BUSY) {
        return Outcome::busy;
    }
    return result == SQLITE_OK ? Outcome::merged : Outcome::failed;
}
