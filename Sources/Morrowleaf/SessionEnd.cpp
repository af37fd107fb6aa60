#include "SessionEnd.h"

#include "Platform/FileContents.h"

#include <QSocketNotifier>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the handlers share: the pipe they wake the event loop through, the first signal that came, and whether the
// display's loss is ending the program.
int wakeWrite = -1;
int wakeRead = -1;
std::atomic<int> firstSignal{0};
std::atomic<bool> eventLoopRunning{false};
std::atomic<bool> displayLost{false};
bool handled[NSIG] = {};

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
        ::_exit(1);
    }
    if (const int signal = firstSignal.load(); signal != 0) {
        endAtOnce(signal);
    }
}

// exit() from within the event loop: the display is gone and Qt ends the process. What is written to a full pipe
// could hold the end: the bound holds here too.
void endOnExit() {
    if (eventLoopRunning.exchange(false)) {
        displayLost.store(true);
        ::alarm(SessionEnd::quitBoundSeconds);
        FileContents::removeTemporaryNamesBeforeEnd();
        std::fflush(nullptr);
        ::_exit(0);
    }
}

void install(int signal, void (*handler)(int)) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // A slow call the signal interrupts goes on.
    action.sa_flags = SA_RESTART;
    handled[signal] = ::sigaction(signal, &action, nullptr) == 0;
}

} // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
    static const bool registered = std::atexit(&endOnExit) == 0;
    (void)registered;

    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    wakeRead = ends[0];
    wakeWrite = ends[1];
    m_notifier = std::make_unique<QSocketNotifier>(wakeRead, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SessionEnd::readSignals);
    for (const int signal : endingSignals) {
        install(signal, &handleEndingSignal);
    }
    install(SIGALRM, &handleQuitBound);
}

SessionEnd::~SessionEnd() {
    ::alarm(0);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGALRM}) {
        if (std::exchange(handled[signal], false)) {
            struct sigaction defaultAction {};
            defaultAction.sa_handler = SIG_DFL;
            sigemptyset(&defaultAction.sa_mask);
            ::sigaction(signal, &defaultAction, nullptr);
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
    Q_EMIT quitRequested();
}
