/*
 * Launches the built program in a closed-off environment under one home folder and turns the way
 * it ended into text for failure messages. The constructor prepares the folders and variables, and
 * both ways of launching pass that same environment on. One way blocks until the end and returns a
 * filled result. The other records the process and its error file in a list that the account reads
 * later and the destructor empties of running programs.
 */
#include "Application/ProgramRun.h"

#include "Support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <system_error>

namespace {

std::string withStandardError(std::string account, const QString& text) {
    return account + (text.isEmpty() ? "; nothing on standard error" : "; on standard error:\n" + text.toStdString());
}

// A file that can't be opened reads as empty, so an account then says "nothing on standard error".
QString fileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

std::string ProgramRun::Result::account() const {
    // The start failure is tested first because a program that never started also has `finished`
    // false and would otherwise be reported as killed at its timeout.
    const std::string end = !startFailure.isEmpty() ? "it never started: " + startFailure.toStdString()
                            : !finished             ? "it still ran at its timeout and was killed"
                            : signal ? "it ended by signal " + std::to_string(signal) + " (" + strsignal(signal) + ")"
                                     : "it ended with status " + std::to_string(exitCode);
    return withStandardError(end, standardError);
}

std::string ProgramRun::standing(QProcess& process) {
    // A death not yet taken in by the event loop is taken in here.
    if (process.state() != QProcess::NotRunning && !process.waitForFinished(0)) {
        return process.state() == QProcess::Running ? "it still runs" : "it is still starting";
    }
    // Tested before the exit status: a process that failed to start keeps the default normal exit
    // and code 0, and would pass for one that ended with status 0.
    if (process.error() == QProcess::FailedToStart) {
        return "it never started: " + process.errorString().toStdString();
    }
    // Qt gives a process that a signal ended that signal as its exit code.
    if (process.exitStatus() == QProcess::CrashExit) {
        return "it ended by signal " + std::to_string(process.exitCode()) + " (" + strsignal(process.exitCode()) + ")";
    }
    return "it ended with status " + std::to_string(process.exitCode());
}

ProgramRun::ProgramRun(const QString& home) : m_home(home), m_environment(QProcessEnvironment::systemEnvironment()) {
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Makes the home folder too when it is missing, which the output files of `start` need.
    QDir().mkpath(temporaryFolder());
    m_environment.insert(QStringLiteral("TMPDIR"), temporaryFolder());
    // The user's runtime folder: only the user may enter it.
    QDir().mkpath(runtimeFolder());
    // `mkpath` leaves the permissions to the umask, so they are narrowed afterwards; Qt warns
    // about a runtime folder that others can enter.
    QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    m_environment.remove(QStringLiteral("DISPLAY"));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Set in the test's own environment, these would be inherited by every launch.
    for (const char* name : {"MORROWLEAF_ACCEPTANCE_CONFIGURATION", "MORROWLEAF_ACCEPTANCE_REPORT",
                             "MORROWLEAF_ACCEPTANCE_CONTROLS", "MORROWLEAF_ACCEPTANCE_INTERACTIONS",
                             "MORROWLEAF_EXIT_AFTER_FIRST_FRAME", "MORROWLEAF_FIRST_FRAME_SCREENSHOT"}) {
        m_environment.remove(QString::fromLatin1(name));
    }
}

ProgramRun::~ProgramRun() {
    for (Started& started : m_running) {
        if (started.process->state() != QProcess::NotRunning) {
            started.process->kill();
            started.process->waitForFinished(10000);
        }
    }
}

std::filesystem::path ProgramRun::storeLocation() const {
    // Must match the XDG_DATA_HOME that the constructor sets.
    return std::filesystem::path((m_home + QStringLiteral("/data")).toStdString()) / "Morrowleaf" / "Morrowleaf.store";
}

QString ProgramRun::temporaryFolder() const {
    return m_home + QStringLiteral("/tmp");
}

QString ProgramRun::runtimeFolder() const {
    return m_home + QStringLiteral("/runtime");
}

bool ProgramRun::hasItsStoreOpen() const {
    // A file that a start made and has not written yet holds nothing to read.
    std::error_code error;
    // For a missing file the size comes back as the largest value, not 0, so `error` has to be
    // looked at as well.
    if (std::filesystem::file_size(storeLocation(), error) == 0 || error) {
        return false;
    }
    return !fileQueryText(storeLocation(), "SELECT value FROM ApplicationMetadata WHERE key = 'installationIdentifier'")
                .empty();
}

ProgramRun::Result ProgramRun::run(const QStringList& arguments, int timeoutMilliseconds) {
    QProcess process;
    process.setProcessEnvironment(m_environment);
    process.start(QStringLiteral(MORROWLEAF_PROGRAM), arguments);
    Result result;
    if (!process.waitForStarted(10000)) {
        result.startFailure = process.errorString();
        return result;
    }
    result.finished = process.waitForFinished(timeoutMilliseconds);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    // Ended by signal 11, the result holds `finished` true, exit code -1 and signal 11. Killed
    // here at the timeout, it holds `finished` false, -1 and signal 0, so this method's own kill
    // is not taken for a crash.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.signal = result.finished && process.exitStatus() == QProcess::CrashExit ? process.exitCode() : 0;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QProcess& ProgramRun::start(const QStringList& arguments, const QString& standardErrorFile) {
    // Counts from 1 and matches the launch number in `account`: the second start writes
    // standard-error-2.txt unless given a file.
    const QString launch = QString::number(m_running.size() + 1);
    Started started{std::make_unique<QProcess>(), standardErrorFile.isEmpty()
                                                      ? m_home + QStringLiteral("/standard-error-") + launch + ".txt"
                                                      : standardErrorFile};
    // Refers to the process on the heap, so it stays valid when `started` is moved and when the
    // list grows, until the ProgramRun is destroyed.
    QProcess& process = *started.process;
    process.setProcessEnvironment(m_environment);
    process.setStandardOutputFile(m_home + QStringLiteral("/standard-output-") + launch + ".txt");
    process.setStandardErrorFile(started.standardErrorFile);
    process.start(QStringLiteral(MORROWLEAF_PROGRAM), arguments);
    process.waitForStarted(10000);
    // Recorded even if the start failed, so that `account` can tell why.
    m_running.push_back(std::move(started));
    return process;
}

std::string ProgramRun::account() const {
    if (m_running.empty()) {
        return "no program was started";
    }
    std::string account;
    for (std::size_t launch = 0; launch < m_running.size(); ++launch) {
        const Started& started = m_running[launch];
        account += launch == 0 ? "the program" : "\nthe program";
        if (m_running.size() > 1) {
            account += " (launch " + std::to_string(launch + 1) + " of " + std::to_string(m_running.size()) + ")";
        }
        account += ": ";
        account += withStandardError(standing(*started.process), fileText(started.standardErrorFile));
    }
    return account;
}
