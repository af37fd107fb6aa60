#include "Support/HookNotices.h"

#include <QString>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

HookNotices::HookNotices(std::filesystem::path fifo, std::filesystem::path hooksLibrary)
    : m_fifo(std::move(fifo)), m_hooksLibrary(std::move(hooksLibrary)) {
    ::mkfifo(m_fifo.c_str(), 0600);
    // Open for writing too: the FIFO then never looks closed between the hooks' notices.
    m_descriptor = ::open(m_fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

HookNotices::~HookNotices() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

std::map<std::string, std::string> HookNotices::environment(const std::string& sanitizerOptions,
                                                            const std::map<std::string, std::string>& hooks) const {
    std::map<std::string, std::string> result = hooks;
    result["LD_PRELOAD"] = m_hooksLibrary.string();
    result["MORROWLEAF_TEST_NOTICE"] = m_fifo.string();
    result["ASAN_OPTIONS"] = sanitizerOptions + (sanitizerOptions.empty() ? "" : ":") + "verify_asan_link_order=0";
    return result;
}

void HookNotices::load(QProcessEnvironment& program, const std::map<std::string, std::string>& hooks) const {
    for (const auto& [name, value] : environment(program.value(QStringLiteral("ASAN_OPTIONS")).toStdString(), hooks)) {
        program.insert(QString::fromStdString(name), QString::fromStdString(value));
    }
}

std::optional<std::string> HookNotices::nextLine(const std::function<bool()>& ended, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            std::string line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return line;
        }
        if (m_descriptor < 0 || std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        pollfd waiting{m_descriptor, POLLIN, 0};
        // Slices, so that a program that ended without a word is noticed.
        if (::poll(&waiting, 1, 100) > 0 && (waiting.revents & POLLIN) != 0) {
            char bytes[4096];
            const ssize_t count = ::read(m_descriptor, bytes, sizeof bytes);
            if (count > 0) {
                m_buffer.append(bytes, static_cast<std::size_t>(count));
                continue;
            }
        }
        if (ended()) {
            // A last word may have come just before the end.
            char bytes[4096];
            const ssize_t count = ::read(m_descriptor, bytes, sizeof bytes);
            if (count <= 0) {
                return std::nullopt;
            }
            m_buffer.append(bytes, static_cast<std::size_t>(count));
            if (m_buffer.find('\n') == std::string::npos) {
                return std::nullopt;
            }
        }
    }
}

std::vector<std::string> HookNotices::linesLeft() {
    std::vector<std::string> lines;
    while (std::optional<std::string> line = nextLine([] { return true; }, std::chrono::seconds(10))) {
        lines.push_back(std::move(*line));
    }
    return lines;
}

testing::AssertionResult HookNotices::refusedProcReopening(const std::vector<std::string>& lines) {
    const auto isReopening = [](std::string_view line) {
        constexpr std::string_view refused = "no proc open /proc/self/fd/";
        return line.starts_with(refused) && line.size() > refused.size() &&
               std::ranges::all_of(line.substr(refused.size()),
                                   [](char digit) { return digit >= '0' && digit <= '9'; });
    };
    if (std::ranges::any_of(lines, isReopening)) {
        return testing::AssertionSuccess();
    }
    testing::AssertionResult failure =
        testing::AssertionFailure() << "the hooks refused the program no reopening through /proc/self/fd; they said:";
    for (const std::string& line : lines) {
        failure << "\n  " << line;
    }
    return failure;
}
