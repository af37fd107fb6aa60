/*
 * Checks saving the share image through the real file panel, from the suggested file name to the
 * file on disk. The root view is shown with the panel as its destination and a fake renderer, the
 * preview is opened, and a step then cancels, saves or forces a failed write. Results are read
 * from three places: the preview's state, the panels among the top-level widgets, and the files in
 * the output folder. A failing step may leave its panel open, so the teardown clears panels away
 * before the next test.
 */
#include "Acceptance/AcceptanceAccessibilityError.h"
#include "Acceptance/ApplicationAcceptanceError.h"
#include "Acceptance/Driver/SharePNGSaving.h"
#include "AcceptanceRun/Support/DriverStepTest.h"
#include "Presentation/Sharing/SharePreview.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QApplication>
#include <QFileDialog>
#include <cstdlib>
#include <fstream>
#include <gmock/gmock.h>

namespace {

using Interaction = ApplicationAcceptanceInteraction;
using testing::IsEmpty;

TEST(SharePNGFileNameTest, APrefixEightLowerCaseHexDigitsAndThePNGExtension) {
    const std::string prefix = "2026-09_";
    struct Case {
        std::string name;
        bool accepted;
    };
    // The prefix must match as given and exactly eight digits must follow: 0123abc has seven and
    // 0123abcde nine. In the name with é the count of characters is eight, but é is no hex digit
    // and takes two bytes in UTF-8.
    const Case cases[] = {
        {"2026-09_0123abcd.png", true},
        {"2026-09_0123abc.png", false},
        {"2026-09_0123abcde.png", false},
        {"2026-09_0123ABCD.png", false},
        {"2026-9_0123abcd.png", false},
        {"2026-09_0123abcd.PNG", false},
        {"2026-10_0123abcd.png", false},
        {"2026-09_0123abcé.png", false},
        {"2026-09_.png", false},
        {"2026-09_", false},
        {"", false},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(SharePNGSaving::isSuggestedFileName(item.name, prefix), item.accepted) << item.name;
    }
}

class SharePNGSavingTest : public DriverStepTest {
protected:
    // Panels go first, then the home folder is put back, and the base class tears down last. The
    // list of top-level widgets is a copy, so deleting a panel does not upset the loop's
    // iterators. Rejecting first ends the dialog as cancelled before it is destroyed.
    void TearDown() override {
        // A panel a failed step left open would be the next test's.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<QFileDialog*>(window)) {
                panel->reject();
                delete panel;
            }
        }
        // Set only when a test called setHome; otherwise the environment was not touched.
        if (m_home) {
            ::setenv("HOME", m_home->c_str(), 1);
        }
        DriverStepTest::TearDown();
    }

    // A preview that renders at once and saves through the real panel.
    void showWithPanel(const ApplicationConfiguration& configuration) {
        // Must come before the steps, as the tests list this folder or expect a file in it.
        std::filesystem::create_directories(configuration.outputDirectory);
        ApplicationRuntime::Dependencies dependencies;
        dependencies.shareImageRender = &fakeRender;
        dependencies.shareImageDestination = &PNGSavePanel::choose;
        // A failure's message stays until the next save: what the test reads must not expire while a busy machine
        // runs it.
        dependencies.shareImageFailureSleep = [](double) { return SharePreview::sleepSeconds(3600); };
        show(configuration, QSize(1360, 780), std::move(dependencies));
    }

    void openPreview() {
        // The rendering task is awaited, so the steps start on a finished image and not on one
        // still being made.
        awaitTask(runtime().showShareImagePreview());
        settle();
    }

    // The panel starts in the home folder; the test moves that for a while.
    void setHome(const std::filesystem::path& folder) {
        if (!m_home) {
            // Copied into a string at once, because the pointer from getenv may become invalid
            // with the next setenv. Only the first call stores it, so a second move of the home
            // folder would still restore the original.
            const char* home = std::getenv("HOME");
            m_home = home != nullptr ? home : "";
        }
        ::setenv("HOME", folder.c_str(), 1);
    }

    std::filesystem::path output() const { return configuration().outputDirectory; }

    std::vector<std::filesystem::path> outputFiles() const {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        // With the error code a folder that does not exist gives an empty list instead of an
        // exception. The order of entries is unspecified, so a comparison with a list of several
        // names would need sorting first.
        for (const auto& entry : std::filesystem::directory_iterator(output(), error)) {
            files.push_back(entry.path().filename());
        }
        return files;
    }

    static bool isAnyPanelShown() {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Visibility counts, not existence: a closed dialog may still be among the widgets
            // until it is deleted.
            if (qobject_cast<QFileDialog*>(window) != nullptr && window->isVisible()) {
                return true;
            }
        }
        return false;
    }

private:
    std::optional<std::string> m_home;
};

TEST_F(SharePNGSavingTest, TheExpectedNameTakesTheFirstDaysGregorianMonthElseTheMonthsOwn) {
    struct Case {
        ApplicationCalendarIdentifier calendar;
        YearMonth month;
        std::string prefix;
    };
    const Case cases[] = {
        {ApplicationCalendarIdentifier::gregorian, {std::nullopt, 2026, 9, false}, "2026-09_"},
        // Mehr begins on 23 September; its middle lies in October.
        {ApplicationCalendarIdentifier::persian, {std::nullopt, 1405, 7, false}, "2026-09_"},
    };
    for (const Case& item : cases) {
        const auto runtime = makeRuntime(configuration(gregorianDay(2026, 3, 10), item.calendar));
        runtime->setSelectedMonth(item.month);
        EXPECT_EQ(SharePNGSaving::expectedFileNamePrefix(*runtime), item.prefix) << item.month.year;
    }
    // A month with no days of its own keeps its numbers.
    const auto runtime = makeRuntime(configuration());
    // Month 13 has no first day to convert, so the year and number are written as they stand: 2026
    // and 13 give 2026-13_.
    runtime->setSelectedMonth(YearMonth{std::nullopt, 2026, 13, false});
    EXPECT_EQ(SharePNGSaving::expectedFileNamePrefix(*runtime), "2026-13_");
}

TEST_F(SharePNGSavingTest, ACancelledPanelHasOfferedPNGOnlyUnderTheSuggestedNameAndLeavesThePreviewReady) {
    showWithPanel(configuration());
    // The month is chosen before the preview opens, since the suggested name depends on it.
    runtime().selectCalendarMonth(YearMonth{std::nullopt, 2026, 9, false});
    openPreview();
    perform(Interaction::CancelSharePNG{});
    EXPECT_TRUE(runtime().sharePreview().canExport());
    EXPECT_FALSE(isAnyPanelShown());
    // Ready again for the next press.
    perform(Interaction::CancelSharePNG{});
    EXPECT_THAT(outputFiles(), IsEmpty());
}

TEST_F(SharePNGSavingTest, ASaveWritesTheNamedFileIntoTheOutputFolderAndClosesThePreview) {
    showWithPanel(configuration());
    openPreview();
    perform(Interaction::SaveSharePNG{"march.png"});
    EXPECT_FALSE(runtime().isShareImagePreviewPresented());
    EXPECT_EQ(runtime().savedSharePNGFileName(), "march.png");
    EXPECT_TRUE(std::filesystem::is_regular_file(output() / "march.png"));
    EXPECT_FALSE(isAnyPanelShown());
}

TEST_F(SharePNGSavingTest, ANameThatIsNoPlainFileNameIsRefusedBeforeAnythingIsPressed) {
    showWithPanel(configuration());
    openPreview();
    // The absolute spelling of a file beside the output folder; its absence at the end shows that
    // no refused name was written to.
    const std::filesystem::path outside = folder() / "outside.png";
    for (const std::string& name :
         std::vector<std::string>{"../outside.png", outside.string(), "sub/x.png", "", ".", ".."}) {
        EXPECT_EQ(failure(Interaction::SaveSharePNG{name}),
                  ApplicationAcceptanceError::invalidReportName(name).debugDescription())
            << name;
    }
    EXPECT_FALSE(isAnyPanelShown());
    // No selection was begun and the preview can still export, so the refusal came before the save
    // button was pressed.
    EXPECT_FALSE(runtime().sharePreview().selectionID());
    EXPECT_TRUE(runtime().sharePreview().canExport());
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_THAT(outputFiles(), IsEmpty());
}

TEST_F(SharePNGSavingTest, APanelOpenOnTheOutputFolderHoweverSpelledFailsTheSave) {
    // The folder must exist, because the path below goes into Home and out again, and the system
    // resolves such a path only through real folders.
    std::filesystem::create_directories(folder() / "Home");
    // Resolves to the output folder but differs from it as text: the added parts "." and "Home/.."
    // cancel out. A plain comparison of strings would miss the match. It is set before the panel
    // opens, as the panel takes its starting folder from it.
    setHome(output().parent_path() / "." / "Home" / ".." / output().filename());
    showWithPanel(configuration());
    openPreview();
    EXPECT_EQ(failure(Interaction::SaveSharePNG{"march.png"}),
              AcceptanceAccessibilityError::savePanelUsesConfiguredOutput().debugDescription());
    // The panel is left as it was found.
    EXPECT_TRUE(isAnyPanelShown());
    EXPECT_THAT(outputFiles(), IsEmpty());
}

TEST_F(SharePNGSavingTest, AWriteOntoTheOutputFolderFailsAndLeavesTheFolderAndItsFiles) {
    showWithPanel(configuration());
    openPreview();
    // A folder not there yet is made first, so that the write meets a folder rather than making a file of it.
    std::filesystem::remove(output());
    perform(Interaction::FailSharePNG{});
    EXPECT_TRUE(std::filesystem::is_directory(output()));
    EXPECT_EQ(runtime().shareImageFailureFeedback(), "Image export failed. Please try again.");
    EXPECT_TRUE(runtime().sharePreview().canExport());

    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the step runs.
    std::ofstream(output() / "kept.txt") << "kept";
    perform(Interaction::FailSharePNG{});
    EXPECT_TRUE(std::filesystem::is_directory(output()));
    // The one file is still there and nothing was added, so the failed write neither replaced the
    // folder nor left a partial image in it.
    EXPECT_EQ(outputFiles(), std::vector<std::filesystem::path>{"kept.txt"});
    EXPECT_FALSE(isAnyPanelShown());
}

} // namespace
