/*
 * Starts the tool named by MORROWLEAF_CASE_INSENSITIVE_FOLDER as a child process and ties its
 * mount to the life of an object. The constructor spawns the tool with its standard output on a
 * pipe and its standard error in a file, then blocks until the tool reports the mount or ends. The
 * destructor goes through stop(), which signals the tool, reaps it and detaches a mount left
 * behind. m_tool links the two: it is above zero only while there is a child to signal and reap.
 */
#include "Support/CaseInsensitiveMount.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

// The file system type that statfs reports in f_type for a FUSE mount.
constexpr long fuseSuperMagic = 0x65735546;
// The tool's status when it could not mount its folder.
constexpr int toolCannotMount = 77;

// The tool's messages, on one line.
std::string messagesIn(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    std::string text(std::istreambuf_iterator<char>(stream), {});
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    // The search resumes where the replacement was put, which holds no newline, so it moves on:
    // "a\nb\n" is first trimmed to "a\nb", then becomes "a; b".
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at)) {
        text.replace(at, 1, "; ");
    }
    return text;
}

std::string describeStatus(int status) {
    if (WIFEXITED(status)) {
        return "status " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return std::string("signal ") + ::strsignal(WTERMSIG(status));
    }
    return "wait status " + std::to_string(status);
}

// Whether a FUSE folder is mounted at `path`, or one whose tool has gone (its calls fail with ENOTCONN).
bool isFuseMountAt(const std::filesystem::path& path) {
    struct statfs status {};
    if (::statfs(path.c_str(), &status) != 0) {
        return errno == ENOTCONN;
    }
    return static_cast<long>(status.f_type) == fuseSuperMagic;
}

} // namespace

CaseInsensitiveMount::CaseInsensitiveMount(std::filesystem::path backing, std::filesystem::path mountPoint)
    : m_backing(std::move(backing)), m_mountPoint(std::move(mountPoint)) {
#ifndef MORROWLEAF_CASE_INSENSITIVE_FOLDER
    m_unavailable = "the test tool CaseInsensitiveFolder was not built: libfuse3 (pkg-config fuse3) was not found when "
                    "the build was configured";
#else
    const std::string program = MORROWLEAF_CASE_INSENSITIVE_FOLDER;
    std::filesystem::create_directories(m_backing);
    std::filesystem::create_directories(m_mountPoint);
    // Kept beside the mount point, since a file inside it would be hidden by the mount: "dir/mnt"
    // gives "dir/mnt.errors".
    m_toolErrors = m_mountPoint.parent_path() / (m_mountPoint.filename().string() + ".errors");
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe for " << program << ": " << std::strerror(errno);
        m_unavailable = "no pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate on standard output loses close-on-exec, while both original pipe ends close
    // when the tool starts.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_toolErrors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> words{program, m_backing.string(), m_mountPoint.string()};
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const int spawned = ::posix_spawn(&m_tool, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // posix_spawn returns the error number itself, hence strerror(spawned) below and not errno.
    if (spawned != 0) {
        ::close(pipeEnds[0]);
        m_tool = -1;
        ADD_FAILURE() << program << " did not start: " << std::strerror(spawned);
        m_unavailable = program + " did not start";
        return;
    }
    // The tool says "mounted" once the folder is there, or ends without a word when it cannot mount it.
    std::string said;
    char buffer[64];
    ssize_t count = 0;
    // Text may arrive in pieces, so it is gathered up to a newline. A tool that ends early gives
    // end of file instead, which can only be seen because this process closed its own write end
    // above.
    while (said.find('\n') == std::string::npos &&
           ((count = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR))) {
        if (count > 0) {
            said.append(buffer, static_cast<std::size_t>(count));
        }
    }
    ::close(pipeEnds[0]);
    if (said == "mounted\n") {
        m_mounted = true;
        if (!isFuseMountAt(m_mountPoint)) {
            ADD_FAILURE() << program << " said it mounted " << m_mountPoint << ", but no FUSE folder is there";
            m_unavailable = "no FUSE folder at " + m_mountPoint.string();
        }
        return;
    }
    int status = 0;
    ::waitpid(m_tool, &status, 0);
    // Already reaped: its process id may be reused, so stop() must not signal it.
    m_tool = -1;
    const std::string errors = messagesIn(m_toolErrors);
    if (WIFEXITED(status) && WEXITSTATUS(status) == toolCannotMount) {
        m_unavailable = "no folder that ignores case can be mounted through FUSE here: " + errors;
        return;
    }
    ADD_FAILURE() << program << " ended with " << describeStatus(status) << " before it mounted its folder: " << errors;
    m_unavailable = program + " failed";
#endif
}

CaseInsensitiveMount::~CaseInsensitiveMount() {
    stop();
}

void CaseInsensitiveMount::stop() {
    // kill() with -1 would signal every process this one may signal, and with 0 its own process
    // group.
    if (m_tool <= 0) {
        return;
    }
    // The tool unmounts its folder (lazily: what is still open there keeps it until closed) and ends.
    ::kill(m_tool, SIGTERM);
    int status = 0;
    // Waits for the tool's end, so that the mount check below sees what it left.
    while (::waitpid(m_tool, &status, 0) < 0 && errno == EINTR) {
    }
    m_tool = -1;
    // A tool that died before unmounting leaves a dead mount, which would hinder removing the
    // folder.
    if (isFuseMountAt(m_mountPoint)) {
        ::umount2(m_mountPoint.c_str(), MNT_DETACH);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the folder that ignores case ended with " << describeStatus(status) << ": "
                      << messagesIn(m_toolErrors);
    }
}
