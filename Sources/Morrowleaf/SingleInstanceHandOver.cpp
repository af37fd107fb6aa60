#include "SingleInstanceHandOver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace {

const QByteArray request = "reopen\n";
const QByteArray answer = "ok\n";

} // namespace

QString SingleInstanceHandOver::socketName(const std::filesystem::path& storeLocation) {
    const std::filesystem::path absolute = std::filesystem::absolute(storeLocation).lexically_normal();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(absolute.string()), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Quillory-") + QString::fromLatin1(digest.left(24));
}

SingleInstanceHandOver::SingleInstanceHandOver(const std::filesystem::path& storeLocation,
                                               std::chrono::milliseconds answerWait, QObject* parent)
    : QObject(parent), m_name(socketName(storeLocation)), m_answerWait(answerWait) {}

SingleInstanceHandOver::~SingleInstanceHandOver() {
    if (m_server != nullptr) {
        m_server->close();
    }
}

// A killed instance leaves a socket that refuses connections, or none at all: only then is nobody there. A connection
// still pending after the wait sits in the backlog of an instance too busy to take it; one that goes through and is
// not answered in time reached an instance that is busy: both are live, and the request stays with them. Taking over
// from either would open the store in a second window. An instance that ends while asked closes the connection.
bool SingleInstanceHandOver::askRunningInstance() {
    const auto wait = static_cast<int>(m_answerWait.count());
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(wait)) {
        return socket.state() == QLocalSocket::ConnectingState || socket.error() == QLocalSocket::SocketTimeoutError;
    }
    socket.write(request);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(wait)) {
            return socket.state() == QLocalSocket::ConnectedState;
        }
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(wait)) {
            if (socket.canReadLine()) {
                break;
            }
            return socket.state() == QLocalSocket::ConnectedState;
        }
    }
    return socket.readLine() == answer;
}

bool SingleInstanceHandOver::handOverOrListen(std::function<void()> onReopen) {
    QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    // Held while asking (at most two waits) and starting to listen: it must outlast that and never look stale then.
    const auto lockWait = static_cast<int>(3 * m_answerWait.count());
    lock.setStaleLockTime(2 * lockWait);
    lock.tryLock(lockWait);
    if (askRunningInstance()) {
        return true;
    }
    m_onReopen = std::move(onReopen);
    QLocalServer::removeServer(m_name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->listen(m_name);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* connection = m_server->nextPendingConnection()) {
            connect(connection, &QLocalSocket::disconnected, connection, &QObject::deleteLater);
            connect(connection, &QLocalSocket::readyRead, this, [this, connection] {
                if (!connection->canReadLine()) {
                    return;
                }
                if (connection->readLine() == request) {
                    if (m_onReopen) {
                        m_onReopen();
                    }
                    connection->write(answer);
                    connection->flush();
                }
                connection->disconnectFromServer();
            });
        }
    });
    return false;
}
