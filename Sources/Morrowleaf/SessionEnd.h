#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <memory>
#include <thread>

class QSocketNotifier;

// The end of a session is a quit. Closing the window leaves the program running, so a logout or a shutdown is what
// usually ends it: the session sends SIGTERM and SIGHUP together, a terminal's Ctrl+C sends SIGINT. The first of them
// asks for the quit Ctrl+Q asks for (`quitRequested`); one of another kind meanwhile is part of the same end. The same
// signal again (Ctrl+C twice, kill twice), or the quit not done within `quitBoundSeconds`, ends the program at once as
// that signal does by default, after removing the temporary names of files being written. The bound counts from the
// signal until the event loop takes the quit up (a signal in the middle of the start waits for its end), and from then
// on afresh, so that what was left of the start is not charged to the quit. A lost display is an end
// too: Qt says so on standard error and ends the process through exit() from within the event loop, and the program
// ends with status 0 once those names are removed, within the same bound from Qt's first word after the loss on (else
// with status 1, as Qt meant), or from the loss itself when a word of Qt's is being written then: a full pipe on
// standard error may hold any of them. Every change saved is in the store file from the moment its save returned:
// only a store another program switched to write-ahead logging meanwhile is put back, as closing it would do, so that
// no -wal or -shm lies beside it.
//
// One for the process, made before anything is opened.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    static constexpr unsigned quitBoundSeconds = 10;

    // Installs the handlers of the three signals (one that is ignored, as under nohup, stays ignored) and of the
    // bound's alarm, and watches Qt's messages and the display's connection (on X11) for the display's loss. Made
    // once the application object has connected to its display.
    explicit SessionEnd(QObject* parent = nullptr);
    // Leaves the handlers in place: what follows the event loop (the teardown of the windows and of Qt, the final
    // flush) is still part of the quit, under the same rules and bound. The connection's watch ends here, before the
    // application object closes the connection.
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether the event loop runs: an exit() meanwhile is none of the program's own.
    void setEventLoopRunning(bool running);

Q_SIGNALS:
    void quitRequested();

private:
    void readSignals();
    void watchDisplay();

    std::unique_ptr<QSocketNotifier> m_notifier;
    // The display's connection as a descriptor of the watch's own, and the pipe that ends the watch; -1 without them.
    int m_display = -1;
    int m_watchEnd[2] = {-1, -1};
    std::thread m_displayWatch;
};
