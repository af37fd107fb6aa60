#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include "Platform/FileDescriptor.h"
#include "Platform/FileOpening.h"

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One window per store: a plain launch on a store that a running Quillory already has open asks that one to bring
// its window forward and ends, instead of opening the same file twice.
//
// The window holds a lock on its store file for its whole life (an open-file-description lock on a byte far from
// SQLite's own, so it leaves SQLite's locking alone), whatever path leads to the file; a process that ends, however it
// ends, lets it go. A launch that finds the lock held never opens a window on that store: it asks the running one to
// come forward through a local socket, and when that one does not take the request (it is busy, or its socket is
// gone) the launch says so on standard error and ends all the same. A launch that finds no regular file at the store's
// path as it opens it for the lock holds no lock, and ends as a start that finds such a file ends, even when the store
// is back by the time it would be opened.
//
// The socket's name comes from the store file itself, its device and inode, so that every road to it (a link to the
// file or to a folder on the way, a hard link, "link/..") meets the same window. It lies in the user's own runtime
// folder (XDG_RUNTIME_DIR when it is a folder of the user's that no one else may enter, else a folder of that kind
// made in the temporary folder), so no other user can listen there first or reach it. A lock file beside it keeps
// launches in turn while they ask and start to listen: an open-file-description lock again, which no ended launch can
// leave behind. Only a regular file there is opened, and never waited on: with anything else under its name (a FIFO,
// a folder) a launch says so on standard error and goes on without waiting its turn. A socket that refuses the
// connection, or none, with the store's lock free, is a dead instance's: it is removed and listened on afresh. A socket
// that a connection reached is never removed: when the store's lock is free, what listens there is not a window on this
// store (another user's process, one that says it is busy, one that does not answer or answers what this program never
// says, something that is no socket), and the launch says so on standard error and starts on its own, without
// listening.
//
// A running instance takes one short line per connection: longer or slower requests are cut off, and only a few
// connections are served at once; one more is answered "busy" and closed.
class SingleInstanceHandOver : public QObject {
    Q_OBJECT

public:
    enum class Outcome {
        // The running window on the store took the request: this launch ends.
        handedOver,
        // A window has the store open but did not take the request: this launch ends without a window.
        storeOpenElsewhere,
        // No window has the store open: this launch opens it, and answers later launches when it could listen.
        startHere,
    };

    // The lock a window holds on its store file.
    class StoreLock {
    public:
        enum class State { taken, heldElsewhere, unavailable };

        // Opens the file at `store`, made (with its folder) when missing, as the runtime would make it; takes nothing
        // yet.
        explicit StoreLock(const std::filesystem::path& store);
        StoreLock(const StoreLock&) = delete;
        StoreLock& operator=(const StoreLock&) = delete;

        // The socket's name for the file opened; absent when none could be (or it is no regular file).
        std::optional<QString> socketName() const;
        // Takes the lock. Unavailable when the file could not be opened or locked (not a regular file, a file system
        // without locks).
        State take();
        State state() const { return m_state; }
        // What lay at the store's path, links followed, instead of a regular file when it was opened.
        const std::optional<FileOpening::Refusal>& refusal() const { return m_refusal; }

    private:
        // Kept open while the lock is held, and closed only after the store is closed: closing any descriptor of the
        // file would end SQLite's own locks on it in this process.
        FileDescriptor m_descriptor;
        State m_state = State::unavailable;
        std::optional<FileOpening::Refusal> m_refusal;
    };

    // "Quillory-" and a digest of the device and inode of the store file that `storeLocation` leads to. A launch makes
    // the file before it asks (as the runtime would make it), so that the first window on a new store and every later
    // launch name the same file; where it cannot be made, no window can have it open, and the name comes from the
    // identity of its folder and its own name, or, without a folder, from its absolute path.
    static QString socketName(const std::filesystem::path& storeLocation);
    // The folder the socket and its lock file lie in, made when missing; absent when there is no folder only this user
    // may enter.
    static std::optional<QString> socketFolder();

    // How long a launch waits for a running instance that took its connection before it leaves the request with it
    // and ends.
    static constexpr std::chrono::milliseconds defaultAnswerWait{10000};
    // What a running instance allows a connection: the bytes of its request, the time to send it, and the number of
    // connections open at once.
    static constexpr qint64 requestSizeLimit = 64;
    static constexpr std::chrono::milliseconds requestTimeLimit{5000};
    static constexpr int connectionLimit = 8;

    explicit SingleInstanceHandOver(const std::filesystem::path& storeLocation,
                                    std::chrono::milliseconds answerWait = defaultAnswerWait,
                                    QObject* parent = nullptr);
    ~SingleInstanceHandOver() override;

    // Asks a running window on the store, or takes the store and listens for later launches with `onReopen`. The
    // store's lock is kept until this object goes, which must be after the store has been closed. Fails with
    // ModelContainer's `cannotOpen` for something other than a regular file at the store's path (a FIFO, a folder) as
    // the lock opens it: nothing is asked or listened for then.
    Outcome handOverOrListen(std::function<void()> onReopen);
    // Whether this process answers later launches.
    bool isListening() const;

private:
    enum class Answer { none, handedOver, busy, unanswered, notThisProgram };

    Answer askRunningInstance(const QString& path);
    void listen(const QString& path);
    void serve(QLocalSocket* connection);

    std::filesystem::path m_storeLocation;
    std::chrono::milliseconds m_answerWait;
    std::unique_ptr<StoreLock> m_storeLock;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onReopen;
    int m_openConnections = 0;
};
