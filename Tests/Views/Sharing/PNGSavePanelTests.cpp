#include "Support/EventLoop.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Path = std::filesystem::path;

QFileDialog* openPanel() {
    QFileDialog* found = nullptr;
    runEventLoopUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            if (dialog != nullptr && dialog->objectName() == PNGSavePanel::objectName && dialog->isVisible()) {
                found = dialog;
            }
        }
        return found != nullptr;
    });
    return found;
}

TEST(PNGSavePanelTests, AFreeStandingPanelOffersThePNGNameInTheHomeFolder) {
    QTemporaryDir folder;
    auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Save month image");
    EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Save");
    EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->nameFilters(), QStringList({"PNG image (*.png)"}));
    EXPECT_EQ(panel->directory().absolutePath(), QDir::home().absolutePath());
    EXPECT_FALSE(panel->isModal());
    EXPECT_EQ(panel->windowModality(), Qt::NonModal);
    auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    EXPECT_EQ(nameField->text(), "2026-09_0a1b2c3d.png");

    panel->setDirectory(folder.path());
    panel->selectFile("chosen.png");
    static_cast<QDialog*>(panel)->accept(); // QFileDialog hides its override
    const auto chosen = awaitTask(choosing);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, Path(folder.path().toStdString()) / "chosen.png");

    auto cancelling = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->reject();
    EXPECT_EQ(awaitTask(cancelling), std::nullopt);
}

TEST(PNGSavePanelTests, ATypedNameWithoutAnExtensionGetsPNG) {
    QTemporaryDir folder;
    const struct {
        const char* typed;
        const char* chosen;
    } cases[] = {{"typed", "typed.png"}, {"month.png", "month.png"}};
    for (const auto& item : cases) {
        auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(folder.path());
        auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameField, nullptr);
        nameField->setText(QString::fromUtf8(item.typed));
        static_cast<QDialog*>(panel)->accept();
        const auto chosen = awaitTask(choosing);
        ASSERT_TRUE(chosen.has_value()) << item.typed;
        EXPECT_EQ(*chosen, Path(folder.path().toStdString()) / item.chosen) << item.typed;
    }
}

} // namespace
