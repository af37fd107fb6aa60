#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;

// One window per store: a plain launch on a store that a running Quillory already has open asks that one to bring
// its window forward and ends, instead of opening the same file twice. The local socket's name comes from the
// store's location, so runs on other stores are left alone.
//
// The socket lies in the user's own runtime folder (XDG_RUNTIME_DIR when it is a folder of the user's that no one else
// may enter, else a folder of that kind made in the temporary folder), so no other user can listen there first or
// reach it. A socket that refuses the connection (its process was killed) is removed and listened on afresh at once; a
// lock file keeps two launches from racing for it. A connection that is taken by a process of the same user means a
// live instance, however slowly it answers: the launch hands over and ends. Anything else under the name (another
// user's process, an answer this program never gives, something that is no socket) is not this program: the launch
// says so on standard error and starts on its own, without listening.
//
// A running instance takes one short line per connection: longer or slower requests are cut off, and only a few
// connections are served at once.
class SingleInstanceHandOver : public QObject {
    Q_OBJECT

public:
    // "Quillory-" and a digest of the store's absolute path.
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

    // True when a running instance took the request: this launch should end. Otherwise this process starts on its own
    // and, when the name was free, listens and answers later launches with `onReopen`.
    bool handOverOrListen(std::function<void()> onReopen);
    // Whether this process answers later launches.
    bool isListening() const;

private:
    enum class Answer { none, handedOver, notThisProgram };

    Answer askRunningInstance(const QString& path);
    void listen(const QString& path);
    void serve(QLocalSocket* connection);

    QString m_name;
    std::chrono::milliseconds m_answerWait;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onReopen;
    int m_openConnections = 0;
};
