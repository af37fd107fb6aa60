#include "Core/LocalPersistence.h"
#include "Platform/ModelStore.h"
#include "Support/EventLoop.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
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

// A file of the store that is open is refused with a message, and the panel stays open for another choice: saved there,
// the image would destroy the store's data. The file need not exist yet, and the folder may be reached through a link.
TEST(PNGSavePanelTests, AFileOfTheOpenStoreIsRefusedWithAMessage) {
    QTemporaryDir folder;
    const Path store = Path(folder.path().toStdString()) / "Morrowleaf" / "Morrowleaf.store";
    std::filesystem::create_directories(store.parent_path());
    const Path linked = Path(folder.path().toStdString()) / "Linked";
    std::filesystem::create_directory_symlink(store.parent_path(), linked);
    const ModelContainer container(LocalPersistence::schema(), ModelConfiguration::onDisk("Store", store));

    auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    panel->setDirectory(QString::fromStdString(linked.string()));
    auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    nameField->setText(QStringLiteral("Morrowleaf.store-journal"));
    static_cast<QDialog*>(panel)->accept();

    QMessageBox* message = nullptr;
    EXPECT_TRUE(runEventLoopUntil([&] {
        message = panel->findChild<QMessageBox*>(PNGSavePanel::storeFileMessageObjectName);
        return message != nullptr && message->isVisible();
    }));
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->text().contains(QStringLiteral("\u201CMorrowleaf.store-journal\u201D")));
    EXPECT_TRUE(message->text().contains(QStringLiteral("Choose another name")));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(choosing.isDone());
    message->accept();

    nameField->setText(QStringLiteral("month.png"));
    static_cast<QDialog*>(panel)->accept();
    const auto chosen = awaitTask(choosing);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->filename(), "month.png");
    EXPECT_TRUE(std::filesystem::equivalent(chosen->parent_path(), store.parent_path()));
}

} // namespace
