#pragma once

#include <QProcessEnvironment>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The test's side of the hooks preloaded into the built program (Support/PreloadedHooks.cpp): the FIFO they tell what
// they saw, and the variables that load them.
class HookNotices {
public:
    // Makes the FIFO at `fifo` and holds its reading end open, so that the hooks never wait for a reader.
    HookNotices(std::filesystem::path fifo, std::filesystem::path hooksLibrary);
    ~HookNotices();
    HookNotices(const HookNotices&) = delete;
    HookNotices& operator=(const HookNotices&) = delete;

    // The variables that load the hooks into a program and point them at the FIFO, with `hooks` (the hooks' own
    // variables) added. `sanitizerOptions` are the program's ASAN_OPTIONS, which must let a library come before the
    // sanitizer's runtime.
    std::map<std::string, std::string> environment(const std::string& sanitizerOptions,
                                                   const std::map<std::string, std::string>& hooks) const;
    // The same variables, set in `program`'s environment (its ASAN_OPTIONS extended).
    void load(QProcessEnvironment& program, const std::map<std::string, std::string>& hooks) const;

    // The next line the hooks wrote, without its line feed; absent once `ended` says the program has ended without
    // one, or after `limit`.
    std::optional<std::string> nextLine(const std::function<bool()>& ended, std::chrono::seconds limit);

    // Once the program has ended: the lines the hooks wrote that are still unread.
    std::vector<std::string> linesLeft();

    // Whether `lines`, from a program run as without /proc (MORROWLEAF_TEST_NO_PROC), show that the hooks refused it
    // the reopening of a file it had found through that descriptor's link under /proc, the program's way there: a run
    // in which they refused none went through /proc around them, and tested the way with /proc once more.
    static testing::AssertionResult refusedProcReopening(const std::vector<std::string>& lines);

private:
    std::filesystem::path m_fifo;
    std::filesystem::path m_hooksLibrary;
    int m_descriptor = -1;
    std::string m_buffer;
};
