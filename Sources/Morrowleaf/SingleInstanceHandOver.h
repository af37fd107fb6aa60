#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>

class QLocalServer;

// One window per store: a plain launch on a store that a running Quillory already has open asks that one to bring
// its window forward and ends, instead of opening the same file twice. The local socket's name comes from the
// store's location, so runs on other stores are left alone. A socket that refuses the connection (its process was
// killed) is removed and listened on afresh at once; a lock file keeps two launches from racing for it. A connection
// that is taken means a live instance, however slowly it answers: the launch hands over and ends.
class SingleInstanceHandOver : public QObject {
    Q_OBJECT

public:
    // "Quillory-" and a digest of the store's absolute path.
    static QString socketName(const std::filesystem::path& storeLocation);

    // How long a launch waits for a running instance that took its connection before it leaves the request with it
    // and ends.
    static constexpr std::chrono::milliseconds defaultAnswerWait{10000};

    explicit SingleInstanceHandOver(const std::filesystem::path& storeLocation,
                                    std::chrono::milliseconds answerWait = defaultAnswerWait,
                                    QObject* parent = nullptr);
    ~SingleInstanceHandOver() override;

    // True when a running instance took the request: this launch should end. Otherwise this process now listens and
    // answers later launches with `onReopen`.
    bool handOverOrListen(std::function<void()> onReopen);

private:
    bool askRunningInstance();

    QString m_name;
    std::chrono::milliseconds m_answerWait;
    QLocalServer* m_server = nullptr;
    std::function<void()> m_onReopen;
};
