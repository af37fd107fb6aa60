#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <memory>

// The built program, run as a person or a script starts it: headless, with its data and home folders in a fresh
// folder of the test's, so that it finds its own empty store there. Its temporary and runtime folders lie there too:
// the sockets and lock files of a process the test kills go with the test's folder.
class ProgramRun {
public:
    struct Result {
        bool finished = false;
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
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
    // Starts and leaves it running; the process ends with the ProgramRun. Its standard error goes to the test's
    // own, or into `standardErrorFile` when given.
    QProcess& start(const QStringList& arguments = {}, const QString& standardErrorFile = QString());

private:
    QString m_home;
    QProcessEnvironment m_environment;
    std::vector<std::unique_ptr<QProcess>> m_running;

public:
    ~ProgramRun();
};
