#include "Core/LocalPersistence.h"
#include "Platform/ModelStore.h"
#include "Support/EventLoop.h"
#include "Support/SqliteFile.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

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

// A file of the store that is open, another program's database, or a name that leads to no regular file is refused with
// a message, and the panel stays open for another choice: saved there, the image would destroy the store's data or
// what is there. The store is kept as a link into a synced folder, whose files SQLite keeps beside the link's target; a
// store file need not exist yet, and the folder may be reached through a link.
TEST(PNGSavePanelTests, AFileOfTheOpenStoreOrNoRegularFileIsRefusedWithAMessage) {
    QTemporaryDir folder;
    const Path base = folder.path().toStdString();
    const Path store = base / "Morrowleaf" / "Morrowleaf.store";
    std::filesystem::create_directories(store.parent_path());
    std::filesystem::create_directories(base / "Synced");
    std::filesystem::create_directories(base / "Other");
    std::filesystem::create_symlink(base / "Synced" / "real.db", store);
    std::filesystem::create_directory_symlink(base / "Synced", base / "Linked");
    ASSERT_EQ(::mkfifo((base / "Other" / "fifo.png").c_str(), 0600), 0);
    const HeldDatabase another(base / "Other" / "notes.db", true);
    const ModelContainer container(LocalPersistence::schema(), ModelConfiguration::onDisk("Store", store));

    struct Case {
        const char* name;
        Path folder;
        QString file;
        QString said;
    };
    const Case cases[] = {
        {"the journal through a linked folder", base / "Linked", QStringLiteral("real.db-journal"),
         QStringLiteral("is a file of the Quillory store that is open")},
        {"the log beside the link's target", base / "Synced", QStringLiteral("real.db-wal"),
         QStringLiteral("is a file of the Quillory store that is open")},
        {"a FIFO", base / "Other", QStringLiteral("fifo.png"), QStringLiteral("it is a FIFO, not a regular file")},
        {"another program's database", base / "Other", QStringLiteral("notes.db"),
         QStringLiteral("cannot be replaced by the image: it is an SQLite database")},
        {"its log", base / "Other", QStringLiteral("notes.db-wal"),
         QStringLiteral("it is named as the -wal file of the SQLite database notes.db beside it")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(QString::fromStdString(item.folder.string()));
        auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameField, nullptr);
        nameField->setText(item.file);
        // The panel asks before replacing a file that exists: asked, it let the name through. It is answered No, so
        // that the test goes on.
        QString asked;
        QTimer answering;
        QObject::connect(&answering, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && box->objectName() != PNGSavePanel::refusalMessageObjectName) {
                asked = box->text();
                box->reject();
            }
        });
        answering.start(10);
        static_cast<QDialog*>(panel)->accept();
        EXPECT_EQ(asked.toStdString(), "");

        QMessageBox* message = nullptr;
        EXPECT_TRUE(runEventLoopUntil([&] {
            message = panel->findChild<QMessageBox*>(PNGSavePanel::refusalMessageObjectName);
            return message != nullptr && message->isVisible();
        }));
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->text().contains(QStringLiteral("\u201C") + item.file + QStringLiteral("\u201D")));
        EXPECT_TRUE(message->text().contains(item.said)) << message->text().toStdString();
        EXPECT_TRUE(message->text().contains(QStringLiteral("Choose another name")));
        EXPECT_TRUE(panel->isVisible());
        EXPECT_FALSE(choosing.isDone());
        message->accept();

        // Chosen afresh: the refused file, when it exists, is still selected in the list.
        panel->selectFile(QStringLiteral("month.png"));
        static_cast<QDialog*>(panel)->accept();
        const auto chosen = awaitTask(choosing);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(chosen->filename(), "month.png");
        EXPECT_TRUE(std::filesystem::equivalent(chosen->parent_path(), item.folder));
    }
}

} // namespace
