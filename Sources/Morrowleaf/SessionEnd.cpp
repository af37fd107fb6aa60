#include "SessionEnd.h"

#include "Platform/FileContents.h"
#include "Platform/ModelStore.h"

#include <QGuiApplication>
#include <QLatin1String>
#include <QMessageLogContext>
#include <QSocketNotifier>
#include <QString>
#include <QtMessageHandler>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the handlers share: the pipe they wake the event loop through, the first signal that came, and whether the
// display's loss is ending the program.
int wakeWrite = -1;
int wakeRead = -1;
std::atomic<int> firstSignal{0};
std::atomic<bool> eventLoopRunning{false};
std::atomic<bool> displayLost{false};
// Whether the display's connection has hung up, and how many of Qt's messages are being written now.
std::atomic<bool> displayHungUp{false};
std::atomic<int> messagesBeingWritten{0};
// The handler of Qt's messages before ours (null only while ours is being installed).
std::atomic<QtMessageHandler> passedOn{nullptr};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

// Ends the process as `signal` does by default.
[[noreturn]] void endAtOnce(int signal) {
    FileContents::removeTemporaryNamesBeforeEnd();
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signal, &defaultAction, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
}

extern "C" void handleEndingSignal(int signal) {
    const int savedError = errno;
    int expected = 0;
    if (!firstSignal.compare_exchange_strong(expected, signal)) {
        // The same signal again asks for an end at once; another kind (a logout sends SIGTERM and SIGHUP together)
        // is part of the end under way.
        if (expected == signal) {
            endAtOnce(signal);
        }
        errno = savedError;
        return;
    }
    const char byte = static_cast<char>(signal);
    const ssize_t written = ::write(wakeWrite, &byte, 1);
    (void)written;
    ::alarm(SessionEnd::quitBoundSeconds);
    errno = savedError;
}

// The quit took longer than its bound.
extern "C" void handleQuitBound(int) {
    if (displayLost.load()) {
        FileContents::removeTemporaryNamesBeforeEnd();
        ::_exit(1);
    }
    if (const int signal = firstSignal.load(); signal != 0) {
        endAtOnce(signal);
    }
}

// The display's loss ends the program within the bound.
void boundLostDisplay() {
    if (!displayLost.exchange(true)) {
        ::alarm(SessionEnd::quitBoundSeconds);
    }
}

// Qt says on standard error that the display has gone before it calls exit(): a full pipe there holds the end in that
// very write, so the bound starts before it. So it does for any message written once the display's connection hung
// up, which can come first (a request of the window's that failed with the display) and be held there the same way.
void watchForLostDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // Counted before the hang-up is looked at, as the watch sets it before it counts: one of the two sees the other.
    messagesBeingWritten.fetch_add(1);
    if (displayHungUp.load() ||
        (type == QtWarningMsg && message.startsWith(QLatin1String("The X11 connection broke")))) {
        boundLostDisplay();
    }
    if (const QtMessageHandler next = passedOn.load()) {
        next(type, context, message);
    }
    messagesBeingWritten.fetch_sub(1);
}

// The display's connection hung up: the server has gone. A message being written then may be held on a full pipe,
// before Qt's word of the loss could start the bound: it starts now. Otherwise Qt's next look at the connection says
// so, and the bound starts with the first message that follows.
void displayHangsUp() {
    displayHungUp.store(true);
    if (messagesBeingWritten.load() > 0) {
        boundLostDisplay();
    }
}

// exit() from within the event loop: the display is gone and Qt ends the process. What is written to a full pipe
// could hold the end: the bound holds here too. The stores are left as closing them leaves them.
void endOnExit() {
    if (eventLoopRunning.exchange(false)) {
        boundLostDisplay();
        ModelContainer::settleBeforeEnd();
        FileContents::removeTemporaryNamesBeforeEnd();
        std::fflush(nullptr);
        ::_exit(0);
    }
}

// A signal ignored at start stays ignored unless `overIgnored`.
void install(int signal, void (*handler)(int), bool overIgnored) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_handler == SIG_IGN && !overIgnored)) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A slow call the signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    ::sigaction(signal, &action, nullptr);
}

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    static const bool registered = std::atexit(&endOnExit) == 0;
    (void)registered;
    passedOn.store(qInstallMessageHandler(&watchForLostDisplay));

    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SessionEnd::readSignals);
    for (const int signal : endingSignals) {
        install(signal, &handleEndingSignal, false);
    }
    // The bound's own alarm, whatever the parent left: under an ignored SIGALRM no quit would have a bound.
    install(SIGALRM, &handleQuitBound, true);

    // Qt learns of the loss only when its event loop next looks, and may write another warning before its word of it
    // (a request of the first frames' that failed): on a full pipe that write holds the program before any word of the
    // loss. The server's end hangs the connection up at once, whatever the program is doing: watched on a thread of
    // its own.
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr || ::pipe2(m_watchEnd, O_CLOEXEC) != 0) {
        return;
    }
    m_display = ::fcntl(xcb_get_file_descriptor(x11->connection()), F_DUPFD_CLOEXEC, 0);
    if (m_display >= 0) {
        m_displayWatch = std::thread(&SessionEnd::watchDisplay, this);
    }
}

SessionEnd::~SessionEnd() {
    if (m_displayWatch.joinable()) {
        const char byte = 0;
        while (::write(m_watchEnd[1], &byte, 1) < 0 && errno == EINTR) {
        }
        m_displayWatch.join();
    }
    for (const int descriptor : {m_display, m_watchEnd[0], m_watchEnd[1]}) {
        if (descriptor >= 0) {
            ::close(descriptor);
        }
    }
}

void SessionEnd::watchDisplay() {
    pollfd watched[] = {{m_display, POLLRDHUP, 0}, {m_watchEnd[0], POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (watched[1].revents != 0 || (watched[0].revents & POLLNVAL) != 0) {
            return;
        }
        if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            displayHangsUp();
            return;
        }
    }
}

void SessionEnd::setEventLoopRunning(bool running) {
    eventLoopRunning.store(running);
}

void SessionEnd::readSignals() {
    char bytes[16];
    while (::read(wakeRead, bytes, sizeof bytes) > 0) {
    }
    // The quit begins here: its bound counts from now. A slow start (a sanitized build on a busy machine) could take
    // most of the bound the signal set before the event loop ran at all.
    ::alarm(SessionEnd::quitBoundSeconds);
    Q_EMIT quitRequested();
}
