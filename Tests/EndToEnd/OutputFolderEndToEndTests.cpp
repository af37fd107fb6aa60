#include "Acceptance/AcceptanceDebugText.h"
#include "EndToEnd/EndToEndTest.h"

#include <QImageReader>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

// What the built program writes, and where: files in the output folder take their names, never write through a link
// planted under one; and a store that is replaced while a script runs takes no further change.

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

// The month image saved under the store's own name replaces the store file while the script runs: the next change
// fails the step with the error the store threw, by its type, case and message (never by the alert the person reads),
// and the file now at the path is left as it is.
TEST_F(OutputFolderEndToEndTest, AStoreReplacedDuringAScriptFailsTheNextStepWithTheStoresError) {
    ApplicationConfiguration configuration = september();
    configuration.outputDirectory = configuration.storeURL.parent_path();
    const std::string storeName = configuration.storeURL.filename().string();
    const Interaction refused = Interaction::CreateActivityPreset{"Walk", "#0000AA"};
    try {
        ApplicationAcceptanceHarness::launchCompleteApplication(
            configuration, program(), "script.json", {},
            {Interaction::ActivateControl{"Activities"}, Interaction::CreateActivityPreset{"Run", "#9B8ED0"},
             Interaction::ActivateControl{"Calendar"}, Interaction::ActivateControl{"Share month image"},
             Interaction::SaveSharePNG{storeName}, Interaction::ActivateControl{"Activities"}, refused},
            launchTimeout);
        ADD_FAILURE() << "The script succeeded";
    } catch (const ApplicationAcceptanceError& error) {
        EXPECT_EQ(error.errorCase(), ApplicationAcceptanceError::Case::launchFailed) << error.what();
    }
    const std::string storeError =
        "MorrowleafKit.ModelStoreError.storeMoved(" +
        AcceptanceDebugText::quoted("Saving the store failed: the store's file was deleted or replaced while it was "
                                    "open; nothing was written") +
        ")";
    EXPECT_EQ(readText(configuration.outputDirectory / "script.json.error"),
              "Acceptance phase: interactions\nUnable to write acceptance report: "
              "MorrowleafKit.AcceptanceAccessibilityError.interactionFailed(" +
                  AcceptanceDebugText::quoted(refused.debugDescription()) + ", " +
                  AcceptanceDebugText::quoted(storeError) + ")\n");
    QImageReader reader(QString::fromStdString(configuration.storeURL.string()));
    EXPECT_EQ(reader.format(), "png");
    EXPECT_EQ(reader.read().width(), 2800);
}

} // namespace
