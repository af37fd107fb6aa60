#include "EndToEnd/EndToEndTest.h"

#include <QImageReader>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// What the built program writes, and where: files in the output folder take their names, never write through a link
// planted under one.

namespace {

using Interaction = ApplicationAcceptanceInteraction;
namespace fs = std::filesystem;

class OutputFolderEndToEndTest : public EndToEndTest {
protected:
    // A link in the output folder under `name` to a file outside it, which holds `outside`.
    fs::path plantLink(const std::string& name) const {
        fs::create_directories(output());
        fs::create_directories(folder() / "outside");
        const fs::path target = folder() / "outside" / name;
        std::ofstream(target) << "outside";
        fs::create_symlink(target, output() / name);
        return target;
    }

    // A day whose month image the preview makes promptly, as the saving tests use.
    ApplicationConfiguration september() {
        now = noonOf(2026, 9, 14);
        ApplicationConfiguration result = configuration(gregorianDay(2026, 9, 14));
        result.currentInstant = now;
        return result;
    }
};

// The report, the month image and the failure text, each under a planted link: the link is replaced by the file, and
// the file outside stays as it was. A link to no file creates none outside either.
TEST_F(OutputFolderEndToEndTest, PlantedLinksAreReplacedNeverWrittenThrough) {
    const fs::path configurationFile = writeConfiguration(september());
    const std::vector<fs::path> targets = {plantLink("report.json"), plantLink("month.png"),
                                           plantLink("failed.json.error")};
    fs::create_symlink(folder() / "outside" / "nowhere.png", output() / "dangling.png");

    const nlohmann::json saving = std::vector<Interaction>{
        Interaction::ActivateControl{"Share month image"}, Interaction::SaveSharePNG{"month.png"},
        Interaction::ActivateControl{"Share month image"}, Interaction::SaveSharePNG{"dangling.png"}};
    const ByHand saved = runByHand("report.json", configurationFile, std::nullopt, saving.dump());
    EXPECT_EQ(saved.exitCode, 0) << saved.standardError;
    const nlohmann::json failing = std::vector<Interaction>{Interaction::ActivateControl{"No such control"}};
    const ByHand failed = runByHand("failed.json", configurationFile, std::nullopt, failing.dump());
    EXPECT_NE(failed.exitCode, 0);

    for (const fs::path& target : targets) {
        SCOPED_TRACE(target.filename().string());
        EXPECT_EQ(readText(target), "outside");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output() / target.filename())));
    }
    EXPECT_FALSE(fs::exists(folder() / "outside" / "nowhere.png"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(output() / "dangling.png")));
    EXPECT_EQ(QImageReader(QString::fromStdString((output() / "month.png").string())).format(), "png");
    EXPECT_NE(readText(output() / "report.json").find("presentedMainContent"), std::string::npos);
    EXPECT_NE(readText(output() / "failed.json.error").find("No such control"), std::string::npos);
}

} // namespace
