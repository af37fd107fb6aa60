#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>
#include <QPointer>

#include <QApplication>
#include <QWidget>
#include <vector>

// The application of a program that times what a window shows: every repaint of the watched window (the update
// request that paints and flushes it) is kept with its start, its end and the main thread's CPU at its end.
class FrameTimingApplication : public QApplication {
public:
    struct Frame {
        double start = 0; // milliseconds on the steady clock
        double end = 0;
        double cpuEnd = 0; // milliseconds of the main thread's CPU
    };

    FrameTimingApplication(int& argc, char** argv);

    // Milliseconds on the steady clock, and of the calling thread's CPU.
    static double now();
    static double threadCpu();

    void watch(QWidget* window);
    const std::vector<Frame>& frames() const { return m_frames; }
    void clearFrames() { m_frames.clear(); }

    // Runs the event loop until no frame has ended for `quiet` milliseconds (at most `limit` milliseconds).
    void runUntilQuiet(double quiet, double limit = 5000);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
    std::vector<Frame> m_frames;
    int m_depth = 0;
};
