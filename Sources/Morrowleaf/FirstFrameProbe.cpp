#include "FirstFrameProbe.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <ctime>

bool FirstFrameProbe::isRequested() {
    return std::getenv(exitVariable) != nullptr || std::getenv(screenshotVariable) != nullptr;
}

long FirstFrameProbe::residentKilobytes() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    // Files under /proc report no size: read them whole.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

FirstFrameProbe::FirstFrameProbe(QWidget* painted, QWidget* window, QString screenshotFile)
    : QObject(painted), m_window(window), m_screenshotFile(std::move(screenshotFile)) {
    painted->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_seen) {
        m_seen = true;
        // The frame is on screen once this paint has been flushed, after the event returns.
        QTimer::singleShot(0, this, &FirstFrameProbe::finish);
    }
    return false;
}

void FirstFrameProbe::finish() {
    std::printf("first-frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // The CPU every thread of the process has spent so far.
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) {
        std::printf("first-frame-cpu-ms %lld\n", static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000);
    }
    std::fflush(stdout);
    if (!m_screenshotFile.isEmpty() && !m_window.isNull()) {
        if (!m_window->grab().save(m_screenshotFile, "PNG")) {
            std::fprintf(stderr, "Could not save the first frame to %s\n", qPrintable(m_screenshotFile));
        }
    }
    QTimer::singleShot(1000, this, [] {
        std::printf("idle-rss-kb %ld\n", residentKilobytes());
        std::fflush(stdout);
        QCoreApplication::quit();
    });
}
