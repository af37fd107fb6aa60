#include "Acceptance/ApplicationAcceptanceInteraction.h"
#include "Acceptance/VisibleApplicationState.h"
#include "Application/PointerDesktop.h"
#include "Application/ProgramRun.h"
#include "Application/TilingWindowManager.h"
#include "Support/EventLoop.h"
#include "Support/RuntimeTestSupport.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// An acceptance run of the built program under a window manager that decides the window's size itself.

namespace {

using Interaction = ApplicationAcceptanceInteraction;

class WindowManagerResizeTest : public RuntimeTest {};

// The size is asked of the window, which keeps what the manager grants: the step goes on after its pause, and the run
// measures the window as it is.
TEST_F(WindowManagerResizeTest, AResizeTheManagerGrantsLessOfStillEndsTheStep) {
    PointerDesktop desktop(false);
    ASSERT_TRUE(desktop.failure().isEmpty()) << desktop.failure().toStdString();
    const QSize tile(1200, 800);
    TilingWindowManager manager(desktop.display(), tile);
    ASSERT_TRUE(manager.failure().isEmpty()) << manager.failure().toStdString();

    const ApplicationConfiguration config = configuration(gregorianDay(2026, 9, 14));
    const std::filesystem::path configurationFile = folder() / "configuration.json";
    std::ofstream(configurationFile) << nlohmann::json(config).dump();
    ProgramRun program(QString::fromStdString((folder() / "home").string()));
    desktop.prepare(program);
    program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_CONFIGURATION"),
                                 QString::fromStdString(configurationFile.string()));
    program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_REPORT"), QStringLiteral("report.json"));
    const std::vector<Interaction> script = {Interaction::ResizeWindow{1500, 1000}};
    program.environment().insert(QStringLiteral("MORROWLEAF_ACCEPTANCE_INTERACTIONS"),
                                 QString::fromStdString(nlohmann::json(script).dump()));

    QProcess& running = program.start();
    ASSERT_TRUE(runEventLoopUntil([&] { return running.state() == QProcess::NotRunning; }))
        << "the run did not end: " << program.account();
    EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << program.account();
    EXPECT_EQ(running.exitCode(), 0) << program.account();
    EXPECT_GE(manager.cutRequests(), 1) << "the step never asked for its size";
    std::ifstream report(config.outputDirectory / "report.json");
    ASSERT_TRUE(report.is_open());
    const VisibleApplicationState state = nlohmann::json::parse(report).get<VisibleApplicationState>();
    ASSERT_TRUE(state.applicationRegionFrames.contains("root"));
    EXPECT_EQ(state.applicationRegionFrames.at("root").width, tile.width());
    EXPECT_EQ(state.applicationRegionFrames.at("root").height, tile.height());
}

} // namespace
