#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

// Ends the test program, naming what hung, should the calls made while it lives never end. A call that loops for
// good on the main thread can be neither interrupted nor waited out there, and Qt's accessibility interfaces live on
// that thread: a thread of its own watches, and a hang fails the test with the row that hung rather than as a test
// that ran out of time, which would not say where. The bound ends only what would never end: it is a minute, far
// beyond what any such call takes in a sanitizer build on a loaded machine, and nothing waits for it otherwise.
class HangWatchdog {
public:
    explicit HangWatchdog(std::string what) : m_what(std::move(what)), m_watch([this] { watch(); }) {}

    ~HangWatchdog() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_one();
        m_watch.join();
    }

    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        if (!m_ended.wait_for(lock, std::chrono::minutes(1), [this] { return m_done; })) {
            std::fprintf(stderr, "Never ended: %s\n", m_what.c_str());
            std::fflush(stderr);
            std::abort();
        }
    }

    std::string m_what;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    std::thread m_watch;
};
