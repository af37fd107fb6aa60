#include "SingleInstanceHandOver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray request = "reopen\n";
const QByteArray answer = "ok\n";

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

} // namespace

QString SingleInstanceHandOver::socketName(const std::filesystem::path& storeLocation) {
    const std::filesystem::path absolute = std::filesystem::absolute(storeLocation).lexically_normal();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(absolute.string()), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Quillory-") + QString::fromLatin1(digest.left(24));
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
    : QObject(parent), m_name(socketName(storeLocation)), m_answerWait(answerWait) {}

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
// not answered in time reached an instance that is busy: both are live, and the request stays with them. Taking over
// from either would open the store in a second window. An instance that ends while asked closes the connection.
SingleInstanceHandOver::Answer SingleInstanceHandOver::askRunningInstance(const QString& path) {
    const auto wait = static_cast<int>(m_answerWait.count());
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(wait)) {
        const bool live =
            socket.state() == QLocalSocket::ConnectingState || socket.error() == QLocalSocket::SocketTimeoutError;
        return live ? Answer::handedOver : Answer::none;
    }
    if (!isSameUser(socket)) {
        return Answer::notThisProgram;
    }
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(wait)) {
            return socket.state() == QLocalSocket::ConnectedState ? Answer::handedOver : Answer::none;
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
            if (socket.bytesAvailable() > 0) {
                return Answer::notThisProgram;
            }
            return socket.state() == QLocalSocket::ConnectedState ? Answer::handedOver : Answer::none;
        }
    }
    return socket.readLine() == answer ? Answer::handedOver : Answer::notThisProgram;
}

bool SingleInstanceHandOver::handOverOrListen(std::function<void()> onReopen) {
    const std::optional<QString> folder = socketFolder();
    if (!folder) {
        std::fprintf(stderr, "Quillory: no private runtime folder; starting without handing over to or listening for "
                             "other launches\n");
        return false;
    }
    const QString path = QDir(*folder).filePath(m_name);
    QLockFile lock(path + QStringLiteral(".lock"));
    // Held while asking (at most two waits) and starting to listen: it must outlast that and never look stale then.
    const auto lockWait = static_cast<int>(3 * m_answerWait.count());
    lock.setStaleLockTime(2 * lockWait);
    lock.tryLock(lockWait);

    struct stat status {};
    const bool exists = ::lstat(QFile::encodeName(path).constData(), &status) == 0;
    if (exists && !S_ISSOCK(status.st_mode)) {
        warn(path, "something that is not a socket");
        return false;
    }
    switch (askRunningInstance(path)) {
    case Answer::handedOver:
        return true;
    case Answer::notThisProgram:
        warn(path, "a process that is not Quillory");
        return false;
    case Answer::none:
        break;
    }
    m_onReopen = std::move(onReopen);
    listen(path);
    return false;
}

void SingleInstanceHandOver::listen(const QString& path) {
    // Only a socket nobody listens on gets here: it is a dead instance's.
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
    if (m_openConnections >= connectionLimit || !isSameUser(*connection)) {
        connection->abort();
        connection->deleteLater();
        return;
    }
    ++m_openConnections;
    connection->setReadBufferSize(requestSizeLimit);
    connect(connection, &QObject::destroyed, this, [this] { --m_openConnections; });
    connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
    auto* limit = new QTimer(connection);
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, connection, [connection] {
        connection->abort();
        connection->deleteLater();
    });
    limit->start(requestTimeLimit);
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
