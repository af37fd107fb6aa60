#include "Support/KilledWriter.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

bool reportCommitted(std::int64_t sequence) {
    return write(STDOUT_FILENO, &sequence, sizeof sequence) == static_cast<ssize_t>(sizeof sequence);
}

int commitAndReport(const std::function<std::int64_t()>& open, const std::function<void(std::int64_t)>& commit,
                    std::int64_t last) {
    try {
        for (std::int64_t sequence = open(); sequence <= last; ++sequence) {
            commit(sequence);
            if (!reportCommitted(sequence)) {
                return 1;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}

std::optional<KilledWriter> runAndKillWriter(const std::string& program, const std::vector<std::string>& arguments,
                                             bool killDuringStart, std::chrono::microseconds maximumDelay,
                                             std::mt19937& random) {
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for the writer";
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    std::vector<std::string> words{program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        ADD_FAILURE() << "the writer " << program << " did not start";
        return std::nullopt;
    }

    KilledWriter result;
    std::string pending;
    // False once the writer's end of the pipe is closed.
    const auto readReports = [&](int timeoutMilliseconds) {
        pollfd descriptor{pipeEnds[0], POLLIN, 0};
        if (poll(&descriptor, 1, timeoutMilliseconds) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        while (pending.size() >= sizeof(std::int64_t)) {
            std::memcpy(&result.lastReport, pending.data(), sizeof result.lastReport);
            pending.erase(0, sizeof result.lastReport);
            ++result.reportCount;
        }
        return true;
    };

    using Clock = std::chrono::steady_clock;
    bool failed = false;
    if (!killDuringStart) {
        const auto limit = Clock::now() + std::chrono::seconds(20);
        while (result.lastReport == 0 && Clock::now() < limit && readReports(100)) {
        }
        if (result.lastReport == 0) {
            ADD_FAILURE() << "the writer reported no change";
            failed = true;
        }
    }
    const auto killAt =
        Clock::now() +
        std::chrono::microseconds(std::uniform_int_distribution<std::int64_t>(0, maximumDelay.count())(random));
    while (!failed && Clock::now() < killAt) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(killAt - Clock::now());
        readReports(static_cast<int>(left.count()));
    }
    kill(child, SIGKILL);
    while (readReports(1000)) {
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFSIGNALED(status)) {
        ADD_FAILURE() << "the writer ended by itself";
        failed = true;
    }
    if (failed) {
        return std::nullopt;
    }
    return result;
}

std::vector<FinishedWriter> runWritersTogether(const std::string& program,
                                               const std::vector<std::vector<std::string>>& argumentLists,
                                               std::chrono::seconds limit) {
    struct Running {
        pid_t child = 0;
        int output = -1;
        std::string pending;
    };
    std::vector<FinishedWriter> results(argumentLists.size());
    std::vector<Running> running(argumentLists.size());
    for (std::size_t index = 0; index < argumentLists.size(); ++index) {
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipe for a writer";
            continue;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        std::vector<std::string> words{program};
        words.insert(words.end(), argumentLists[index].begin(), argumentLists[index].end());
        std::vector<char*> argv;
        for (auto& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        const int spawned =
            posix_spawn(&running[index].child, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        if (spawned != 0) {
            close(pipeEnds[0]);
            running[index].child = 0;
            ADD_FAILURE() << "the writer " << program << " did not start";
            continue;
        }
        running[index].output = pipeEnds[0];
    }

    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        std::vector<pollfd> descriptors;
        std::vector<std::size_t> owners;
        for (std::size_t index = 0; index < running.size(); ++index) {
            if (running[index].output >= 0) {
                descriptors.push_back(pollfd{running[index].output, POLLIN, 0});
                owners.push_back(index);
            }
        }
        if (descriptors.empty() || std::chrono::steady_clock::now() >= deadline) {
            break;
        }
        if (poll(descriptors.data(), descriptors.size(), 100) <= 0) {
            continue;
        }
        for (std::size_t position = 0; position < descriptors.size(); ++position) {
            if (descriptors[position].revents == 0) {
                continue;
            }
            Running& writer = running[owners[position]];
            FinishedWriter& result = results[owners[position]];
            char buffer[4096];
            const ssize_t count = read(writer.output, buffer, sizeof buffer);
            if (count <= 0) {
                close(writer.output);
                writer.output = -1;
                continue;
            }
            writer.pending.append(buffer, static_cast<std::size_t>(count));
            while (writer.pending.size() >= sizeof(std::int64_t)) {
                std::memcpy(&result.lastReport, writer.pending.data(), sizeof result.lastReport);
                writer.pending.erase(0, sizeof result.lastReport);
                ++result.reportCount;
            }
        }
    }
    for (std::size_t index = 0; index < running.size(); ++index) {
        if (running[index].output >= 0) {
            close(running[index].output);
            kill(running[index].child, SIGKILL);
            ADD_FAILURE() << "a writer outran its time";
        }
        if (running[index].child != 0) {
            int status = 0;
            waitpid(running[index].child, &status, 0);
            results[index].exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
    }
    return results;
}

std::string integrityCheck(const std::filesystem::path& path) {
    sqlite3* database = nullptr;
    if (sqlite3_open(path.c_str(), &database) != SQLITE_OK) {
        sqlite3_close(database);
        return "cannot open";
    }
    std::string answer = "no answer";
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        answer = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    sqlite3_close(database);
    return answer;
}
