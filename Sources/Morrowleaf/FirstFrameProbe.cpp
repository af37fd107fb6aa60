/*
 * Measures how quickly the program draws its first frame, then ends the run. An event filter sees
 * the first paint and queues the reporting for a later turn of the event loop. That step prints
 * the timings, saves any requested picture, and prints resident memory a second later. The exit
 * status carries the result of the save.
 */
#include "FirstFrameProbe.h"

#include <QBuffer>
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
#include <stdexcept>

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
            // Skips the six characters of the label: "VmRSS:   51200 kB" trims to "51200 kB", and
            // its first word gives 51200.
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return 0;
}

FirstFrameProbe::FirstFrameProbe(QWidget* painted, QWidget* window, QString screenshotFile, Writer write)
    : QObject(painted), m_window(window), m_screenshotFile(std::move(screenshotFile)), m_write(std::move(write)) {
    painted->installEventFilter(this);
}

bool FirstFrameProbe::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint && !m_seen) {
        // Set before anything else, as grabbing the window later paints the widget again and must
        // not queue a second finish.
        m_seen = true;
        // The frame is on screen once this paint has been flushed, after the event returns.
        QTimer::singleShot(0, this, &FirstFrameProbe::finish);
    }
    return false;
}

bool FirstFrameProbe::saveScreenshot() const {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    try {
        if (!m_window->grab().save(&buffer, "PNG")) {
            throw std::runtime_error("the picture could not be encoded");
        }
        m_write(m_screenshotFile, png);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Could not save the first frame to %s: %s\n", qPrintable(m_screenshotFile), error.what());
        return false;
    }
    return true;
}

void FirstFrameProbe::finish() {
    std::printf("first-frame %lld\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    // The CPU every thread of the process has spent so far.
    timespec cpu{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu) == 0) {
        std::printf("first-frame-cpu-ms %lld\n", static_cast<long long>(cpu.tv_sec) * 1000 + cpu.tv_nsec / 1000000);
    }
    std::fflush(stdout);
    // With no file, no writer or no window left there is nothing to save, which counts as success.
    // The null check must precede saveScreenshot, which dereferences the window.
    const bool saved = m_screenshotFile.isEmpty() || !m_write || m_window.isNull() || saveScreenshot();
    QTimer::singleShot(1000, this, [saved] {
        std::printf("idle-rss-kb %ld\n", residentKilobytes());
        std::fflush(stdout);
        QCoreApplication::exit(saved ? 0 : 1);
    });
}
