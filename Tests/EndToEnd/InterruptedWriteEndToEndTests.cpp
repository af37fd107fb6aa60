#include "EndToEnd/EndToEndTest.h"
#include "Support/HookNotices.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// The built program ended by a signal in the middle of writing the report, the failure text or the month image leaves
// nothing in the person's folder: no part of the file and no temporary file beside it. The hooks preloaded into the
// program hold it inside the write's sync, where the file is complete but not yet in place, and tell the test so.

namespace {

using Interaction = ApplicationAcceptanceInteraction;
namespace fs = std::filesystem;

enum class Writing { report, failureText, monthImage };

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

class InterruptedWriteEndToEndTest : public EndToEndTest, public testing::WithParamInterface<Interruption> {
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
        }
        return {};
    }

    QProcessEnvironment programEnvironment(Writing writing) const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                           QString::fromStdString(m_configurationFile.string()));
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("report.json"));
        const nlohmann::json interactions = script(writing);
        environment.insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                           QString::fromStdString(interactions.dump()));
        return environment;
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

TEST_P(InterruptedWriteEndToEndTest, ASignalDuringAWriteLeavesNoFileBehind) {
    const Interruption& interruption = GetParam();
    const std::string name = fileName(interruption.writing);
    HookNotices notices(folder() / "notices", MORROWLEAF_PRELOADED_HOOKS);
    QProcessEnvironment environment = programEnvironment(interruption.writing);
    std::map<std::string, std::string> hooks = {{"MORROWLEAF_TEST_HELD_SYNC_FOLDER", m_output.string()}};
    if (!interruption.unnamedFiles) {
        hooks["MORROWLEAF_TEST_NO_UNNAMED_FILES"] = "1";
    }
    for (const auto& [variable, value] :
         notices.environment(environment.value(QStringLiteral("ASAN_OPTIONS")).toStdString(), hooks)) {
        environment.insert(QString::fromStdString(variable), QString::fromStdString(value));
    }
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

} // namespace
