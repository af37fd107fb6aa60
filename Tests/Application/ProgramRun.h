#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The built program, run as a person or a script starts it: headless, with its data and home folders in a fresh
// folder of the test's, so that it finds its own empty store there. Its temporary and runtime folders lie there too:
// the sockets and lock files of a process the test kills go with the test's folder.
class ProgramRun {
public:
    struct Result {
        bool finished = false;
        // Its exit status; -1 when a signal ended it (`signal`) or it was killed at the timeout.
        int exitCode = -1;
        int signal = 0;
        // Why it did not start, if it did not.
        QString startFailure;
        QString standardOutput;
        QString standardError;

        // How it ended and what it wrote on standard error, for a failure's message.
        std::string account() const;
    };

    explicit ProgramRun(const QString& home);

    QProcessEnvironment& environment() { return m_environment; }
    // The store a plain launch opens.
    std::filesystem::path storeLocation() const;
    // Its temporary folder.
    QString temporaryFolder() const;
    // Its runtime folder (XDG_RUNTIME_DIR), where its local sockets and lock files are made.
    QString runtimeFolder() const;
    // Whether a start has its store open: the store file holds the installation identifier, which a start saves once
    // it has opened the store and before it shows its window. Read through SQLite's locks, as another program reads.
    bool hasItsStoreOpen() const;

    // Runs to the end (or the timeout).
    Result run(const QStringList& arguments = {}, int timeoutMilliseconds = 30000);
    // Starts and leaves it running; the process ends with the ProgramRun. Its standard output and error go into files,
    // which never fill and hold the program as an unread pipe would: the error into `standardErrorFile` when given,
    // else into one of the home folder's.
    QProcess& start(const QStringList& arguments = {}, const QString& standardErrorFile = QString());
    // For a failure's message: how each program `start` launched stands (still running, or how it ended) and what it
    // wrote on standard error.
    std::string account() const;
    // Whether `process` still runs, or how it ended (its exit status, or the signal that ended it).
    static std::string standing(QProcess& process);

private:
    struct Started {
        std::unique_ptr<QProcess> process;
        QString standardErrorFile;
    };

    QString m_home;
    QProcessEnvironment m_environment;
    std::vector<Started> m_running;

public:
    ~ProgramRun();
};
