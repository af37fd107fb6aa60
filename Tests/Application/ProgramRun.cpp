#include "Application/ProgramRun.h"

#include "Support/SqliteFile.h"

#include <QDir>
#include <QFile>
#include <system_error>

ProgramRun::ProgramRun(const QString& home) : m_home(home), m_environment(QProcessEnvironment::systemEnvironment()) {
    m_environment.insert(QStringLiteral("HOME"), home);
    m_environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir().mkpath(temporaryFolder());
    m_environment.insert(QStringLiteral("TMPDIR"), temporaryFolder());
    // The user's runtime folder: only the user may enter it.
    QDir().mkpath(runtimeFolder());
    QFile::setPermissions(runtimeFolder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    m_environment.remove(QStringLiteral("DISPLAY"));
    m_environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    for (const char* name : {"MORROWLEAF_ACCEPTANCE_CONFIGURATION", "MORROWLEAF_ACCEPTANCE_REPORT",
                             "MORROWLEAF_ACCEPTANCE_CONTROLS", "MORROWLEAF_ACCEPTANCE_INTERACTIONS",
                             "MORROWLEAF_EXIT_AFTER_FIRST_FRAME", "MORROWLEAF_FIRST_FRAME_SCREENSHOT"}) {
        m_environment.remove(QString::fromLatin1(name));
    }
}

ProgramRun::~ProgramRun() {
    for (auto& process : m_running) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

std::filesystem::path ProgramRun::storeLocation() const {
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
    result.finished = process.waitForFinished(timeoutMilliseconds);
    if (!result.finished) {
        process.kill();
        process.waitForFinished(10000);
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QProcess& ProgramRun::start(const QStringList& arguments, const QString& standardErrorFile) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(m_environment);
    if (standardErrorFile.isEmpty()) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    } else {
        process->setStandardErrorFile(standardErrorFile);
    }
    process->start(QStringLiteral(MORROWLEAF_PROGRAM), arguments);
    process->waitForStarted(10000);
    m_running.push_back(std::move(process));
    return *m_running.back();
}
