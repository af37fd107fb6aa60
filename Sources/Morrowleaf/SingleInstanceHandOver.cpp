#include "SingleInstanceHandOver.h"

#include "Platform/FileIdentity.h"
#include "Platform/FileOpening.h"
#include "Platform/ModelStore.h"
#include "Platform/ModelStoreError.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QByteArray request = "reopen\n";
const QByteArray answer = "ok\n";
const QByteArray busyAnswer = "busy\n";

// The byte of the store file a window locks: far from the bytes SQLite locks (from 1 GiB on), and past the end of
// any store, where no data is.
constexpr off_t storeLockOffset = off_t{1} << 31;

// A write lock of the open file description on one byte of the file open as `descriptor`: no other description, in this
// process or another, takes it until this one is closed, and it ends with the process however the process ends.
SingleInstanceHandOver::StoreLock::State lockByte(int descriptor, off_t offset) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = offset;
    lock.l_len = 1;
    if (::fcntl(descriptor, F_OFD_SETLK, &lock) == 0) {
        return SingleInstanceHandOver::StoreLock::State::taken;
    }
    return errno == EAGAIN || errno == EACCES ? SingleInstanceHandOver::StoreLock::State::heldElsewhere
                                              : SingleInstanceHandOver::StoreLock::State::unavailable;
}

// Keeps launches on one store in turn while each asks and starts to listen. The file is opened only when it is a
// regular file, made when missing, and never waited on; the lock is asked for again and again, never waited for in the
// kernel, so that the wait keeps its bound. The file stays when the lock goes: removing it could let two launches each
// lock a file of that name.
class LaunchLock {
public:
    // Waits at most `wait` for the launch that holds it, then goes on without it; without a lock to take (no regular
    // file there, a file system without locks) it goes on at once.
    LaunchLock(const QString& path, std::chrono::milliseconds wait) {
        const QByteArray name = QFile::encodeName(path);
        FileOpening::takeRefusal();
        m_descriptor.reset(FileOpening::openRegular(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (m_descriptor.get() < 0) {
            const int error = errno;
            const std::optional<FileOpening::Refusal> refused = FileOpening::takeRefusal();
            const std::string what =
                refused ? "is " + refused->kind : std::string("cannot be opened: ") + std::strerror(error);
            std::fprintf(
                stderr,
                "Quillory: the launch lock file %s %s; going on without waiting for other launches on this store\n",
                name.constData(), what.c_str());
            return;
        }
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (lockByte(m_descriptor.get(), 0) == SingleInstanceHandOver::StoreLock::State::heldElsewhere &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

private:
    // Closing it lets the lock go.
    FileDescriptor m_descriptor;
};

// A folder that only this user may enter: owned by the user, no access for group or others, not a link.
bool isPrivateFolder(const QString& path) {
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISDIR(status.st_mode) &&
           status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The user of the process at the other end of a local socket.
std::optional<uid_t> peerUser(qintptr descriptor) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) {
        return std::nullopt;
    }
    return credentials.uid;
}

bool isSameUser(const QLocalSocket& socket) {
    return peerUser(socket.socketDescriptor()) == ::geteuid();
}

void warn(const QString& path, const char* reason) {
    std::fprintf(stderr,
                 "Quillory: the single-instance socket %s is taken by %s; starting without handing over to or "
                 "listening for other launches\n",
                 QFile::encodeName(path).constData(), reason);
}

// The socket's name for a key that says which store is meant.
QString nameFor(const QByteArray& key) {
    const QByteArray digest = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Quillory-") + QString::fromLatin1(digest.left(24));
}

QByteArray identityKey(const char* what, const FileIdentity& identity) {
    return QByteArray(what) + ' ' + QByteArray::number(static_cast<qulonglong>(identity.device)) + ':' +
           QByteArray::number(static_cast<qulonglong>(identity.inode));
}

SingleInstanceHandOver::Outcome openElsewhere(const char* reason) {
    std::fprintf(stderr,
                 "Quillory: this store is open in another Quillory window, which %s; not opening a second "
                 "window on it\n",
                 reason);
    return SingleInstanceHandOver::Outcome::storeOpenElsewhere;
}

} // namespace

SingleInstanceHandOver::StoreLock::StoreLock(const std::filesystem::path& store) {
    std::error_code error;
    if (store.has_parent_path()) {
        std::filesystem::create_directories(store.parent_path(), error);
    }
    // Only a regular file is opened: whatever else sits under the name is neither waited on nor opened.
    FileOpening::takeRefusal();
    m_descriptor.reset(FileOpening::openRegular(store.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
    if (m_descriptor.get() < 0) {
        m_refusal = FileOpening::takeRefusal();
    }
}

std::optional<QString> SingleInstanceHandOver::StoreLock::socketName() const {
    const std::optional<FileIdentity> file = FileIdentity::of(m_descriptor.get());
    if (!file) {
        return std::nullopt;
    }
    return nameFor(identityKey("file", *file));
}

SingleInstanceHandOver::StoreLock::State SingleInstanceHandOver::StoreLock::take() {
    if (m_descriptor.get() >= 0) {
        m_state = lockByte(m_descriptor.get(), storeLockOffset);
    }
    return m_state;
}

QString SingleInstanceHandOver::socketName(const std::filesystem::path& storeLocation) {
    if (const std::optional<FileIdentity> file = FileIdentity::at(AT_FDCWD, storeLocation.c_str())) {
        return nameFor(identityKey("file", *file));
    }
    const std::filesystem::path folder =
        storeLocation.has_parent_path() ? storeLocation.parent_path() : std::filesystem::path(".");
    if (const std::optional<FileIdentity> identity = FileIdentity::at(AT_FDCWD, folder.c_str())) {
        return nameFor(identityKey("folder", *identity) + '/' +
                       QByteArray::fromStdString(storeLocation.filename().string()));
    }
    std::error_code ignored;
    return nameFor("path " + QByteArray::fromStdString(std::filesystem::absolute(storeLocation, ignored).string()));
}

std::optional<QString> SingleInstanceHandOver::socketFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime) && isPrivateFolder(runtime)) {
        return runtime;
    }
    // The temporary folder is shared: a folder of our own there, refused when someone else made it first.
    const QString own = QDir::temp().filePath(QStringLiteral("Quillory-%1").arg(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own)) {
        return own;
    }
    return std::nullopt;
}

SingleInstanceHandOver::SingleInstanceHandOver(const std::filesystem::path& storeLocation,
                                               std::chrono::milliseconds answerWait, QObject* parent)
    : QObject(parent), m_storeLocation(storeLocation), m_answerWait(answerWait) {}

SingleInstanceHandOver::~SingleInstanceHandOver() {
    if (m_server != nullptr) {
        m_server->close();
    }
}

bool SingleInstanceHandOver::isListening() const {
    return m_server != nullptr && m_server->isListening();
}

// A killed instance leaves a socket that refuses connections, or none at all: only then is nobody there. A connection
// still pending after the wait sits in the backlog of an instance too busy to take it; one that goes through and is
// not answered in time, or is closed unanswered, reached an instance all the same.
SingleInstanceHandOver::Answer SingleInstanceHandOver::askRunningInstance(const QString& path) {
    const auto wait = static_cast<int>(m_answerWait.count());
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(wait)) {
        const bool live =
            socket.state() == QLocalSocket::ConnectingState || socket.error() == QLocalSocket::SocketTimeoutError;
        return live ? Answer::unanswered : Answer::none;
    }
    if (!isSameUser(socket)) {
        return Answer::notThisProgram;
    }
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(wait)) {
            return Answer::unanswered;
        }
    }
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() >= requestSizeLimit) {
            return Answer::notThisProgram;
        }
        if (!socket.waitForReadyRead(wait)) {
            if (socket.canReadLine()) {
                break;
            }
            return socket.bytesAvailable() > 0 ? Answer::notThisProgram : Answer::unanswered;
        }
    }
    const QByteArray line = socket.readLine();
    if (line == answer) {
        return Answer::handedOver;
    }
    return line == busyAnswer ? Answer::busy : Answer::notThisProgram;
}

SingleInstanceHandOver::Outcome SingleInstanceHandOver::handOverOrListen(std::function<void()> onReopen) {
    // The store file is opened (made) first: the socket is named after the file itself.
    m_storeLock = std::make_unique<StoreLock>(m_storeLocation);
    // Without its lock a window could open on a store that another window has, were the store back at its path by the
    // time it is opened.
    if (const std::optional<FileOpening::Refusal>& refused = m_storeLock->refusal()) {
        throw ModelContainer::notAStoreFile(m_storeLocation.string(), refused->path, refused->kind);
    }
    const QString name = m_storeLock->socketName().value_or(socketName(m_storeLocation));
    const std::optional<QString> folder = socketFolder();
    const QString path = folder ? QDir(*folder).filePath(name) : QString();
    std::optional<LaunchLock> launchLock;
    if (folder) {
        // Held while asking (at most two waits) and starting to listen.
        launchLock.emplace(path + QStringLiteral(".lock"), 3 * m_answerWait);
    }
    const bool heldElsewhere = m_storeLock->take() == StoreLock::State::heldElsewhere;
    if (heldElsewhere) {
        m_storeLock.reset();
    }
    if (!folder) {
        if (heldElsewhere) {
            return openElsewhere("cannot be reached without a private runtime folder");
        }
        std::fprintf(stderr, "Quillory: no private runtime folder; starting without handing over to or listening for "
                             "other launches\n");
        return Outcome::startHere;
    }

    struct stat status {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && !S_ISSOCK(status.st_mode)) {
        if (heldElsewhere) {
            return openElsewhere("cannot be reached: its socket is taken by something that is not a socket");
        }
        warn(path, "something that is not a socket");
        return Outcome::startHere;
    }
    switch (askRunningInstance(path)) {
    case Answer::handedOver:
        return Outcome::handedOver;
    case Answer::busy:
        if (heldElsewhere) {
            return openElsewhere("is busy");
        }
        warn(path, "a process that says it is busy, though no window has the store open");
        return Outcome::startHere;
    case Answer::unanswered:
        if (heldElsewhere) {
            return openElsewhere("did not answer in time");
        }
        warn(path, "a process that does not answer");
        return Outcome::startHere;
    case Answer::notThisProgram:
        if (heldElsewhere) {
            return openElsewhere("cannot be reached: its socket is taken by a process that is not Quillory");
        }
        warn(path, "a process that is not Quillory");
        return Outcome::startHere;
    case Answer::none:
        break;
    }
    if (heldElsewhere) {
        return openElsewhere("cannot be reached: its socket is gone");
    }
    m_onReopen = std::move(onReopen);
    listen(path);
    return Outcome::startHere;
}

void SingleInstanceHandOver::listen(const QString& path) {
    // Only a socket that refused the connection gets here, with the store free: it is a dead instance's.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(connectionLimit);
    if (!m_server->listen(path)) {
        std::fprintf(stderr, "Quillory: cannot listen on %s: %s\n", QFile::encodeName(path).constData(),
                     m_server->errorString().toLocal8Bit().constData());
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            serve(connection);
        }
    });
}

// One short request per connection, from this user, within the time limit; then the connection ends.
void SingleInstanceHandOver::serve(QLocalSocket* connection) {
    if (!isSameUser(*connection)) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    auto* limit = new QTimer(connection);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    limit->start(requestTimeLimit);
    // Too many at once: this instance is alive and says so, so that the launch never takes it for a dead one.
    if (m_openConnections >= connectionLimit) {
        connection->write(busyAnswer);
        connection->disconnectFromServer();
        return;
    }
    ++m_openConnections;
    connection->setReadBufferSize(requestSizeLimit);
    connect(connection, &QObject::destroyed, this, [this] { --m_openConnections; });
    const auto read = [this, connection] {
        if (!connection->canReadLine()) {
            if (connection->bytesAvailable() >= requestSizeLimit) {
                connection->abort();
                connection->deleteLater();
            }
            return;
        }
        const QByteArray line = connection->readLine(requestSizeLimit + 1);
        if (line == request) {
            if (m_onReopen) {
                m_onReopen();
            }
            connection->write(answer);
            connection->flush();
        }
        connection->disconnectFromServer();
    };
    connect(connection, &QLocalSocket::readyRead, this, read);
    // Bytes that came with the connection raise no signal of their own.
    if (connection->bytesAvailable() > 0) {
        read();
    }
}
