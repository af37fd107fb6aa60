#pragma once

// Qt first: moc 6.4 fails on <concepts> (through <compare>) unless QtCore came before it.
#include <QObject>

#include <memory>

class QSocketNotifier;

// The end of a session is a quit. Closing the window leaves the program running, so a logout or a shutdown is what
// usually ends it: the session sends SIGTERM and SIGHUP together, a terminal's Ctrl+C sends SIGINT. The first of them
// asks for the quit Ctrl+Q asks for (`quitRequested`); one of another kind meanwhile is part of the same end. The same
// signal again (Ctrl+C twice, kill twice), or the quit not done within `quitBoundSeconds`, ends the program at once as
// that signal does by default, after removing the temporary names of files being written. A lost display is an end
// too: Qt says so on standard error and ends the process through exit() from within the event loop, and the program
// ends with status 0 once those names are removed, within the same bound from Qt's word on (else with status 1, as Qt
// meant). Every change saved is in the store file from the moment its save returned: there is nothing else to close.
//
// One for the process, made before anything is opened.
class SessionEnd : public QObject {
    Q_OBJECT

public:
    static constexpr unsigned quitBoundSeconds = 10;

    // Installs the handlers of the three signals (one that is ignored, as under nohup, stays ignored) and of the
    // bound's alarm, and watches Qt's messages for the display's loss.
    explicit SessionEnd(QObject* parent = nullptr);
    // Leaves the handlers in place: what follows the event loop (the teardown of the windows and of Qt, the final
    // flush) is still part of the quit, under the same rules and bound.
    ~SessionEnd() override;
    SessionEnd(const SessionEnd&) = delete;
    SessionEnd& operator=(const SessionEnd&) = delete;

    // Whether the event loop runs: an exit() meanwhile is none of the program's own.
    void setEventLoopRunning(bool running);

Q_SIGNALS:
    void quitRequested();

private:
    void readSignals();

    std::unique_ptr<QSocketNotifier> m_notifier;
};
