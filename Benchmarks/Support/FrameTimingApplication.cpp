/*
 * Times the repaints of one watched window by standing in the path of event delivery. notify()
 * takes clock readings around each matching update request and appends a Frame, while
 * runUntilQuiet() pumps the event loop and looks at the newest frame to decide when painting has
 * settled. Without a watch() call no frame is recorded.
 */
#include "Support/FrameTimingApplication.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <ctime>

FrameTimingApplication::FrameTimingApplication(int& argc, char** argv) : QApplication(argc, argv) {}

double FrameTimingApplication::now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(since).count();
}

double FrameTimingApplication::threadCpu() {
    timespec cpuTime{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuTime);
    return static_cast<double>(cpuTime.tv_sec) * 1e3 + static_cast<double>(cpuTime.tv_nsec) / 1e6;
}

void FrameTimingApplication::watch(QWidget* window) {
    m_window = window;
    m_frames.clear();
}

void FrameTimingApplication::runUntilQuiet(double quiet, double limit) {
    // The timer only wakes the loop to look at the clock; posted events and other timers wake it anyway.
    QTimer wake;
    wake.start(2);
    const double start = now();
    for (;;) {
        processEvents(QEventLoop::WaitForMoreEvents);
        const double current = now();
        // Frames kept from before this call cannot cut the wait short. With quiet 50, a frame that
        // ends 30 ms after start moves the earliest return to 80.
        const double last = m_frames.empty() ? start : std::max(start, m_frames.back().end);
        if (current - last >= quiet || current - start >= limit) {
            return;
        }
    }
}

bool FrameTimingApplication::notify(QObject* receiver, QEvent* event) {
    // Depth is above zero while a frame is being delivered, so an update request nested in it
    // counts as part of that frame.
    const bool frame = event->type() == QEvent::UpdateRequest && m_window != nullptr && m_depth == 0 &&
                       (receiver == m_window || receiver == m_window->windowHandle());
    if (!frame) {
        return QApplication::notify(receiver, event);
    }
    Frame timing;
    timing.start = now();
    ++m_depth;
    const bool result = QApplication::notify(receiver, event);
    --m_depth;
    timing.end = now();
    timing.cpuEnd = threadCpu();
    m_frames.push_back(timing);
    return result;
}
