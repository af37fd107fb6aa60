#include "SingleInstanceHandOver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>

namespace {

constexpr int answerMilliseconds = 2000;
const QByteArray request = "reopen\n";
const QByteArray answer = "ok\n";

} // namespace

QString SingleInstanceHandOver::socketName(const std::filesystem::path& storeLocation) {
    const std::filesystem::path absolute = std::filesystem::absolute(storeLocation).lexically_normal();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(absolute.string()), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Quillory-") + QString::fromLatin1(digest.left(24));
}

SingleInstanceHandOver::SingleInstanceHandOver(const std::filesystem::path& storeLocation, QObject* parent)
    : QObject(parent), m_name(socketName(storeLocation)) {}

SingleInstanceHandOver::~SingleInstanceHandOver() {
    if (m_server != nullptr) {
        m_server->close();
    }
}

bool SingleInstanceHandOver::askRunningInstance() {
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(answerMilliseconds)) {
        return false;
    }
    socket.write(request);
    if (!socket.waitForBytesWritten(answerMilliseconds)) {
        return false;
    }
    while (socket.bytesAvailable() < answer.size()) {
        if (!socket.waitForReadyRead(answerMilliseconds)) {
            return false;
        }
    }
    return socket.readAll().startsWith(answer);
}

bool SingleInstanceHandOver::handOverOrListen(std::function<void()> onReopen) {
    QLockFile lock(QDir::temp().filePath(m_name + QStringLiteral(".lock")));
    lock.setStaleLockTime(10000);
    lock.tryLock(5000);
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
