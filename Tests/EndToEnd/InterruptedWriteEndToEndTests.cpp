#include "EndToEnd/EndToEndTest.h"
#include "Support/HookNotices.h"
#include "Support/ListeningSocket.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

// What the built program's writes (the report, the failure text, the month image, the first frame's screenshot) do in
// the person's folder. Ended by a signal in the middle of a write, or failing in it, the program leaves nothing there:
// no part of the file and no temporary file beside it; the hooks preloaded into the program hold it inside the write's
// sync, where the file is complete but not yet in place, or make that sync fail. A name that leads to something other
// than a regular file, or into /proc, is never replaced, and a new file gets the permissions the umask gives.

namespace {

using Interaction = ApplicationAcceptanceInteraction;
namespace fs = std::filesystem;

enum class Writing { report, failureText, monthImage, firstFrame };

struct Interruption {
    const char* name;
    Writing writing;
    int signal;
    // Whether the file system offers files without a name (the hooks refuse them otherwise).
    bool unnamedFiles;
};

void PrintTo(const Interruption& interruption, std::ostream* stream) {
    *stream << interruption.name;
}

// The program run by hand on a configuration whose output folder is a canonical path of the test's.
class OutputWriteEndToEndTest : public EndToEndTest {
protected:
    void SetUp() override {
        EndToEndTest::SetUp();
        fs::create_directories(output());
        m_output = fs::canonical(output());
        now = noonOf(2026, 9, 14);
        ApplicationConfiguration configuration = this->configuration(gregorianDay(2026, 9, 14));
        configuration.currentInstant = now;
        configuration.outputDirectory = m_output;
        m_configurationFile = writeConfiguration(configuration);
    }

    // What the program writes in the output folder, and the script that makes it write that.
    static std::string fileName(Writing writing) {
        switch (writing) {
        case Writing::report:
            return "report.json";
        case Writing::failureText:
            return "report.json.error";
        case Writing::monthImage:
            return "month.png";
        case Writing::firstFrame:
            return "first-frame.png";
        }
        return {};
    }
    static std::vector<Interaction> script(Writing writing) {
        switch (writing) {
        case Writing::report:
            return {};
        case Writing::failureText:
            return {Interaction::ActivateControl{"No such control"}};
        case Writing::monthImage:
            return {Interaction::ActivateControl{"Share month image"}, Interaction::SaveSharePNG{"month.png"}};
        case Writing::firstFrame:
            break;
        }
        return {};
    }

    // An acceptance run of the script, or for the first frame an ordinary start on the configured store that saves it.
    QProcessEnvironment programEnvironment(Writing writing) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                           QString::fromStdString(m_configurationFile.string()));
        if (writing == Writing::firstFrame) {
            environment.insert(QStringLiteral("MORROWLEAF_FIRST_FRAME_SCREENSHOT"),
                               QString::fromStdString((m_output / fileName(writing)).string()));
            return environment;
        }
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("report.json"));
        const nlohmann::json interactions = script(writing);
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                           QString::fromStdString(interactions.dump()));
        return environment;
    }

    // Runs the program with `environment` to its end: its exit status and standard error. Its standard output goes to
    // `standardOutput` when given.
    std::pair<int, std::string> runToEnd(const QProcessEnvironment& environment,
                                         const std::optional<fs::path>& standardOutput = std::nullopt) const {
        QProcess program;
        program.setProcessEnvironment(environment);
        if (standardOutput) {
            program.setStandardOutputFile(QString::fromStdString(standardOutput->string()));
        }
        program.start(QString::fromStdString(EndToEndTest::program().string()), {});
        const bool ended = program.waitForFinished(static_cast<int>(launchTimeout * 1000));
        EXPECT_TRUE(ended) << "the program did not end";
        if (!ended) {
            program.kill();
            program.waitForFinished(10000);
        }
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardError().toStdString()};
    }

    std::vector<std::string> outputNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_output)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_output;
    fs::path m_configurationFile;
};

class InterruptedWriteEndToEndTest : public OutputWriteEndToEndTest,
                                     public testing::WithParamInterface<Interruption> {};

TEST_P(InterruptedWriteEndToEndTest, ASignalDuringAWriteLeavesNoFileBehind) {
    const Interruption& interruption = GetParam();
    const std::string name = fileName(interruption.writing);
    HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
    QProcessEnvironment environment = programEnvironment(interruption.writing);
    std::map<std::string, std::string> hooks = {{"MORROWLEAF_TEST_HELD_SYNC_FOLDER", m_output.string()}};
    if (!interruption.unnamedFiles) {
        hooks["MORROWLEAF_TEST_NO_UNNAMED_FILES"] = "1";
    }
    notices.load(environment, hooks);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QString::fromStdString(EndToEndTest::program().string()), {});
    ASSERT_TRUE(program.waitForStarted(10000));

    const std::optional<std::string> held = notices.nextLine([&] { return program.waitForFinished(0); },
                                                             std::chrono::seconds(static_cast<int>(2 * launchTimeout)));
    ASSERT_TRUE(held.has_value()) << "the program never reached the write";
    ASSERT_TRUE(held->starts_with("held " + m_output.string() + "/")) << *held;
    // The file being written, complete but not yet in place: without a name, or under a temporary one.
    const std::vector<std::string> whileHeld = outputNames();
    if (interruption.unnamedFiles) {
        EXPECT_EQ(whileHeld, std::vector<std::string>{}) << *held;
    } else {
        ASSERT_EQ(whileHeld.size(), 1u) << *held;
        EXPECT_TRUE(whileHeld.front().starts_with("." + name + ".") && whileHeld.front().ends_with(".tmp"))
            << whileHeld.front();
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), interruption.signal), 0);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);

    if (interruption.signal == SIGKILL && !interruption.unnamedFiles) {
        // A kill cannot be caught: the temporary name stays until the next write to the folder, by the next run.
        EXPECT_EQ(outputNames(), whileHeld);
        QProcess next;
        next.setProcessEnvironment(programEnvironment(interruption.writing));
        next.setProcessChannelMode(QProcess::ForwardedChannels);
        next.start(QString::fromStdString(EndToEndTest::program().string()), {});
        ASSERT_TRUE(next.waitForFinished(static_cast<int>(launchTimeout * 1000)));
        EXPECT_EQ(outputNames(), std::vector<std::string>{name});
        return;
    }
    EXPECT_EQ(outputNames(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Interruptions, InterruptedWriteEndToEndTest,
    testing::Values(Interruption{"ReportTerminated", Writing::report, SIGTERM, true},
                    Interruption{"FailureTextInterrupted", Writing::failureText, SIGINT, true},
                    Interruption{"MonthImageKilled", Writing::monthImage, SIGKILL, true},
                    Interruption{"ReportHungUpWithoutUnnamedFiles", Writing::report, SIGHUP, false},
                    Interruption{"FailureTextTerminatedWithoutUnnamedFiles", Writing::failureText, SIGTERM, false},
                    Interruption{"MonthImageInterruptedWithoutUnnamedFiles", Writing::monthImage, SIGINT, false},
                    Interruption{"ReportKilledWithoutUnnamedFilesThenWrittenAgain", Writing::report, SIGKILL, false}),
    [](const testing::TestParamInfo<Interruption>& parameter) { return std::string(parameter.param.name); });

// A write that fails (its sync reports an input/output error, as on a failing disk) leaves nothing either: the step
// fails, and neither the month image nor its temporary name, nor the failure text that could not be written either,
// is in the folder.
TEST_F(OutputWriteEndToEndTest, AFailedWriteLeavesNoFileBehind) {
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "with unnamed files" : "without unnamed files");
        HookNotices notices(folder() / ("notices-" + std::to_string(unnamedFiles)), MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = programEnvironment(Writing::monthImage);
        std::map<std::string, std::string> hooks = {{"MORROWLEAF_TEST_FAILED_SYNC_FOLDER", m_output.string()}};
        if (!unnamedFiles) {
            hooks["MORROWLEAF_TEST_NO_UNNAMED_FILES"] = "1";
        }
        notices.load(environment, hooks);
        const auto [status, standardError] = runToEnd(environment);
        EXPECT_NE(status, 0);
        EXPECT_NE(standardError.find("Input/output error"), std::string::npos) << standardError;
        EXPECT_EQ(outputNames(), std::vector<std::string>{});
    }
}

// A new file is made as any new file is: with the permissions the umask leaves, not private to the user.
TEST_F(OutputWriteEndToEndTest, SavedFilesFollowTheUmask) {
    // The program inherits the umask it is started with.
    struct Umask {
        mode_t previous = ::umask(027);
        ~Umask() { ::umask(previous); }
    } restored;
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "with unnamed files" : "without unnamed files");
        for (const std::string& name : outputNames()) {
            fs::remove(m_output / name);
        }
        HookNotices notices(folder() / ("notices-" + std::to_string(unnamedFiles)), MORROWLEAF_PRELOADED_HOOKS);
        QProcessEnvironment environment = programEnvironment(Writing::monthImage);
        if (!unnamedFiles) {
            notices.load(environment, {{"MORROWLEAF_TEST_NO_UNNAMED_FILES", "1"}});
        }
        const auto [status, standardError] = runToEnd(environment);
        EXPECT_EQ(status, 0) << standardError;
        ASSERT_EQ(outputNames(), (std::vector<std::string>{"month.png", "report.json"}));
        for (const std::string& name : outputNames()) {
            struct stat file {};
            ASSERT_EQ(::stat((m_output / name).c_str(), &file), 0);
            EXPECT_EQ(file.st_mode & 07777, 0640u) << name;
        }
    }
}

// What lies under the file's name, made as another program or the system would leave it.
enum class Occupant { fifo, listeningSocket, folder, characterDevice, linkToAFifo, linkToTheNullDevice };

struct Occupied {
    const char* name;
    Writing writing;
    Occupant occupant;
};

void PrintTo(const Occupied& occupied, std::ostream* stream) {
    *stream << occupied.name;
}

class NotARegularFileEndToEndTest : public OutputWriteEndToEndTest, public testing::WithParamInterface<Occupied> {
protected:
    // Makes the occupant at `path`; false, with errno, when it cannot be made.
    bool make(Occupant occupant, const fs::path& path) {
        switch (occupant) {
        case Occupant::fifo:
            return ::mkfifo(path.c_str(), 0600) == 0;
        case Occupant::listeningSocket:
            return m_socket.listenAt(path);
        case Occupant::folder:
            return fs::create_directory(path);
        case Occupant::characterDevice:
            // The null device's numbers, so that nothing is lost if it is written to after all.
            return ::mknod(path.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
        case Occupant::linkToAFifo:
            fs::create_symlink(folder() / "fifo", path);
            return ::mkfifo((folder() / "fifo").c_str(), 0600) == 0;
        case Occupant::linkToTheNullDevice:
            return ::symlink("/dev/null", path.c_str()) == 0;
        }
        return false;
    }

    ListeningSocket m_socket;
};

// A device, a FIFO, a socket or a folder under the name (or at the end of a link there) is never replaced: the write is
// refused with what is there, and the run or the start fails.
TEST_P(NotARegularFileEndToEndTest, AFileThatIsNotRegularIsNeverReplaced) {
    const Occupied& occupied = GetParam();
    const fs::path path = m_output / fileName(occupied.writing);
    if (!make(occupied.occupant, path)) {
        // Only a device may be out of the test's reach: making one takes the privilege to.
        if (occupied.occupant == Occupant::characterDevice && errno == EPERM) {
            GTEST_SKIP() << "this system does not let the test make " << occupied.name;
        }
        FAIL() << "making " << occupied.name << ": " << std::strerror(errno);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);

    const auto [status, standardError] = runToEnd(programEnvironment(occupied.writing));
    EXPECT_NE(status, 0);
    // The failure text's own failure is said nowhere but in its status: standard error has the step's failure.
    if (occupied.writing != Writing::failureText) {
        EXPECT_NE(standardError.find("not a regular file"), std::string::npos) << standardError;
    }
    struct stat after {};
    ASSERT_EQ(::lstat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
}

INSTANTIATE_TEST_SUITE_P(
    Occupants, NotARegularFileEndToEndTest,
    testing::Values(Occupied{"ReportAsAFifo", Writing::report, Occupant::fifo},
                    Occupied{"ReportAsAListeningSocket", Writing::report, Occupant::listeningSocket},
                    Occupied{"FailureTextAsAFifo", Writing::failureText, Occupant::fifo},
                    Occupied{"MonthImageAsACharacterDevice", Writing::monthImage, Occupant::characterDevice},
                    Occupied{"MonthImageAsAListeningSocket", Writing::monthImage, Occupant::listeningSocket},
                    Occupied{"MonthImageAsALinkToAFifo", Writing::monthImage, Occupant::linkToAFifo},
                    Occupied{"MonthImageAsALinkToTheNullDevice", Writing::monthImage, Occupant::linkToTheNullDevice},
                    Occupied{"MonthImageAsAFolder", Writing::monthImage, Occupant::folder},
                    Occupied{"FirstFrameAsACharacterDevice", Writing::firstFrame, Occupant::characterDevice},
                    Occupied{"FirstFrameAsAFifo", Writing::firstFrame, Occupant::fifo}),
    [](const testing::TestParamInfo<Occupied>& parameter) { return std::string(parameter.param.name); });

// A link under the file's name to what a process has open by its descriptor, through /proc: the program's own standard
// output (a regular file, as when it is redirected to one) or another process's open file.
struct IntoProc {
    const char* name;
    Writing writing;
    // The link's target; "<descriptor>" stands for the test's own descriptor of a file it has open.
    std::string target;
};

void PrintTo(const IntoProc& intoProc, std::ostream* stream) {
    *stream << intoProc.name;
}

class LinkIntoProcEndToEndTest : public OutputWriteEndToEndTest, public testing::WithParamInterface<IntoProc> {};

// Such a link names no file of its own: replacing it replaces a link the system or someone relies on (as root, with
// /dev/stdout, the system's own), and writing through it writes into whatever the descriptor has open. It is never
// replaced: the write is refused with the reason, the run or the start fails, and the link and what it leads to stay.
TEST_P(LinkIntoProcEndToEndTest, ALinkIntoProcIsNeverReplaced) {
    const IntoProc& intoProc = GetParam();
    std::ofstream(folder() / "opened") << "opened";
    const int opened = ::open((folder() / "opened").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(opened, 0);
    std::string target = intoProc.target;
    if (const std::size_t at = target.find("<descriptor>"); at != std::string::npos) {
        target.replace(at, std::string("<descriptor>").size(), std::to_string(opened));
    }
    const fs::path path = m_output / fileName(intoProc.writing);
    fs::create_symlink(target, path);

    const auto [status, standardError] = runToEnd(programEnvironment(intoProc.writing), folder() / "standard-output");
    ::close(opened);
    EXPECT_NE(status, 0);
    if (intoProc.writing != Writing::failureText) {
        EXPECT_NE(standardError.find("it is a link to a process's open file under /proc"), std::string::npos)
            << standardError;
    }
    ASSERT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(fs::read_symlink(path), target);
    EXPECT_FALSE(readText(folder() / "standard-output").starts_with("\x89PNG"));
    EXPECT_EQ(readText(folder() / "opened"), "opened");
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkIntoProcEndToEndTest,
    testing::Values(IntoProc{"FirstFrameAsALinkToItsStandardOutput", Writing::firstFrame, "/proc/self/fd/1"},
                    IntoProc{"FirstFrameAsALinkToDevStdout", Writing::firstFrame, "/dev/stdout"},
                    IntoProc{"MonthImageAsALinkToDevFd", Writing::monthImage, "/dev/fd/1"},
                    IntoProc{"ReportAsALinkToAnotherProcesssOpenFile", Writing::report,
                             "/proc/" + std::to_string(::getpid()) + "/fd/<descriptor>"},
                    IntoProc{"FailureTextAsALinkToItsStandardOutput", Writing::failureText, "/proc/self/fd/1"}),
    [](const testing::TestParamInfo<IntoProc>& parameter) { return std::string(parameter.param.name); });

} // namespace
