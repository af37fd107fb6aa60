#include "Accessibility/AccessibilityElement.h"
#include "Core/LocalPersistence.h"
#include "Platform/ModelStore.h"
#include "Platform/QtText.h"
#include "Platform/Task.h"
#include "Support/AttributeRuns.h"
#include "Support/DrawnWords.h"
#include "Support/EventLoop.h"
#include "Support/HangWatchdog.h"
#include "Support/RightToLeftCases.h"
#include "Support/SqliteFile.h"
#include "Views/Readers/ViewAccessibility.h"
#include "Views/Sharing/PNGSavePanel.h"

#include <QAbstractFileIconProvider>
#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>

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

// Chooses `file` in `folder` on the open panel, as a person does, and returns the refusal it shows (null when none
// shows). The panel asks before replacing a file that exists: asked, it let the name through.
QMessageBox* refusalOf(QFileDialog* panel, const Path& folder, const QString& file) {
    panel->setDirectory(QString::fromStdString(folder.string()));
    auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
    EXPECT_NE(nameField, nullptr);
    if (nameField == nullptr) {
        return nullptr;
    }
    nameField->setText(file);
    // Answered No, so that the test goes on.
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
    static_cast<QDialog*>(panel)->accept(); // QFileDialog hides its override
    EXPECT_EQ(asked.toStdString(), "");
    QMessageBox* message = nullptr;
    EXPECT_TRUE(runEventLoopUntil([&] {
        message = panel->findChild<QMessageBox*>(PNGSavePanel::refusalMessageObjectName);
        return message != nullptr && message->isVisible();
    }));
    return message;
}

// The message as Linux readers read it: the name Qt's bridge gives the box's text label.
QString readMessage(QMessageBox* message) {
    auto* text = message->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return text != nullptr ? QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name) : QString();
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

// Orca 43 speaks a text's line by the ranges it builds from the attribute runs: the offered name, which the panel's
// field holds as it takes the focus, reads whole only where its one run reaches the end ("2026-09_0a1b2c3d.pn" else).
TEST(PNGSavePanelTests, TheOfferedNameIsOneAttributeRunToLinuxReaders) {
    installViewAccessibility();
    auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(nameField)->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(0, text->characterCount()), "2026-09_0a1b2c3d.png");
    EXPECT_EQ(attributeRunsAsReadersWalk(*text), (std::vector<AttributeRun>{{0, 20, QString()}}));
    // The word a reader asks for at the end of the name, as Orca does on Ctrl+Left there.
    {
        const HangWatchdog watchdog("the word at the end of the offered name");
        int start = -1;
        int end = -1;
        EXPECT_EQ(text->textAtOffset(-1, QAccessible::WordBoundary, &start, &end), "png");
        EXPECT_EQ(std::pair(start, end), std::pair(17, 20));
    }
    panel->reject();
    EXPECT_EQ(awaitTask(choosing), std::nullopt);
}

// The panel tells what kind of file each one it lists is by its name, never by what it holds: a name typed leads it
// into folders such as /proc, where reading a file (/proc/kmsg) waits for good.
TEST(PNGSavePanelTests, ThePanelTellsAFilesKindByItsNameWithoutReadingIt) {
    QTemporaryDir folder;
    const QByteArray pngSignature("\x89PNG\r\n\x1a\n", 8);
    for (const char* name : {"month.png", "month"}) {
        QFile file(folder.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pngSignature);
    }
    auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    QFileDialog* panel = openPanel();
    ASSERT_NE(panel, nullptr);
    QAbstractFileIconProvider* kinds = panel->iconProvider();
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(kinds->type(QFileInfo(folder.filePath(QStringLiteral("month.png")))), QStringLiteral("PNG image"));
    EXPECT_NE(kinds->type(QFileInfo(folder.filePath(QStringLiteral("month")))), QStringLiteral("PNG image"));
    EXPECT_FALSE(kinds->icon(QFileInfo(folder.filePath(QStringLiteral("month")))).isNull());
    panel->reject();
    EXPECT_EQ(awaitTask(choosing), std::nullopt);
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

// A question withdrawn (the preview it was asked for closed) closes the panel: a choice there would save nothing.
TEST(PNGSavePanelTests, AWithdrawnQuestionClosesThePanel) {
    auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
    const QPointer<QFileDialog> panel = openPanel();
    ASSERT_FALSE(panel.isNull());
    choosing.cancel();
    EXPECT_TRUE(runEventLoopUntil([&] { return panel.isNull() || !panel->isVisible(); }));
    EXPECT_THROW(awaitTask(choosing), CancellationError);
    EXPECT_TRUE(runEventLoopUntil([&] { return panel.isNull(); })) << "the closed panel stayed";
}

// The panel goes when the application quits, whether open or closed a moment before (it is kept a second after it
// closes): left to the application's end, its file system model's thread outlived the application and crashed it.
TEST(PNGSavePanelTests, ThePanelGoesWhenTheApplicationQuitsOpenOrJustClosed) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "just closed" : "open");
        auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
        const QPointer<QFileDialog> panel = openPanel();
        ASSERT_FALSE(panel.isNull());
        if (closed) {
            panel->reject();
            EXPECT_EQ(awaitTask(choosing), std::nullopt);
            ASSERT_FALSE(panel.isNull());
        }
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QApplication::exec();
        EXPECT_TRUE(panel.isNull());
        EXPECT_EQ(awaitTask(choosing), std::nullopt);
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
        {"the log an earlier version kept, beside the link's target", base / "Synced", QStringLiteral("real.db-wal"),
         QStringLiteral("is a file of the Quillory store that is open")},
        {"a FIFO", base / "Other", QStringLiteral("fifo.png"), QStringLiteral("it is a FIFO, not a regular file")},
        {"another program's database", base / "Other", QStringLiteral("notes.db"),
         QStringLiteral("cannot be replaced by the image: it is an SQLite database")},
        {"the log of the other database, open in write-ahead-log mode", base / "Other", QStringLiteral("notes.db-wal"),
         QStringLiteral("it is named as the -wal file of the SQLite database notes.db beside it")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        QMessageBox* message = refusalOf(panel, item.folder, item.file);
        ASSERT_NE(message, nullptr);
        const QString read = readMessage(message);
        EXPECT_TRUE(read.contains(QStringLiteral("\u201C") + item.file + QStringLiteral("\u201D")))
            << read.toStdString();
        EXPECT_TRUE(read.contains(item.said)) << read.toStdString();
        EXPECT_TRUE(read.contains(QStringLiteral("Choose another name")));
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

// A refusal naming a file whose name reads from the right and mixes in a Latin word, in each of the right-to-left
// cases: the file's folder, and `folder`/<name>.store open as a store.
class PNGSavePanelRefusalTest : public testing::TestWithParam<RightToLeftCase> {
protected:
    // What the message box shows where its text lies.
    static QImage shown(QMessageBox* message, QLabel* text) {
        return message->grab(QRect(text->mapTo(message, QPoint(0, 0)), text->size())).toImage();
    }

    // What it shows with `words` in place of its text, for a moment: words drawn alone by the same label.
    static QImage shownWith(QMessageBox* message, QLabel* text, const QString& words) {
        const QString own = text->text();
        text->setText(words);
        QImage picture = shown(message, text);
        text->setText(own);
        return picture;
    }

    // Every text the interfaces of `element` and everything in it give a reader.
    static QStringList readTexts(QAccessibleInterface* element) {
        QStringList texts;
        for (const QAccessible::Text kind :
             {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help}) {
            texts << element->text(kind);
        }
        for (int index = 0; index < element->childCount(); ++index) {
            texts << readTexts(element->child(index));
        }
        return texts;
    }

    // Every label this process's walk reads in `element` and below it.
    static QStringList walkedTexts(const AccessibilityElement& element) {
        QStringList texts = element.labels();
        for (const AccessibilityElement& child : element.children()) {
            texts << walkedTexts(child);
        }
        return texts;
    }
};

// The refused name is drawn as one unit in its own direction, as the panel's list and field show it, inside the English
// sentence: its first word right of its last, and the sentence's words after it on its right. Readers, Qt's bridge and
// this process's walk alike, read the message as it is, with nothing that sets the name apart.
TEST_P(PNGSavePanelRefusalTest, ARightToLeftNameReadsInItsOwnOrderAndTheMessageReadsAsItIs) {
    QTemporaryDir folder;
    const Path base = folder.path().toStdString();
    const QString name = qText(GetParam().activityName);
    ASSERT_EQ(::mkfifo((base / (name + QStringLiteral(".png")).toStdString()).c_str(), 0600), 0);
    const ModelContainer container(
        LocalPersistence::schema(),
        ModelConfiguration::onDisk("Store", base / (name + QStringLiteral(".store")).toStdString()));

    struct Case {
        QString file;
        QString message;
        // The word of the sentence that follows the name.
        QString following;
    };
    const Case cases[] = {
        {name + QStringLiteral(".png"),
         PNGSavePanel::cannotReplaceMessage.arg(name + QStringLiteral(".png"),
                                                QStringLiteral("it is a FIFO, not a regular file")),
         QStringLiteral("cannot")},
        {name + QStringLiteral(".store"), PNGSavePanel::storeFileMessage.arg(name + QStringLiteral(".store")),
         QStringLiteral("is")},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.file.toStdString());
        auto choosing = PNGSavePanel::choose("2026-09_0a1b2c3d.png");
        QFileDialog* panel = openPanel();
        ASSERT_NE(panel, nullptr);
        QMessageBox* message = refusalOf(panel, base, item.file);
        ASSERT_NE(message, nullptr);
        auto* text = message->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(text, nullptr);

        const QImage drawn = shown(message, text);
        const QImage first = shownWith(message, text, DrawnWords::firstWord(name));
        const QImage last = shownWith(message, text, DrawnWords::lastWord(item.file));
        EXPECT_TRUE(DrawnWords::readsInItsOwnOrder(drawn, first, last));
        const DrawnWords::Place following = DrawnWords::placeOf(drawn, shownWith(message, text, item.following));
        EXPECT_LT(following.mismatch, 0.5);
        EXPECT_GT(following.word.left(), DrawnWords::placeOf(drawn, first).word.right())
            << "the sentence goes on left of the name";

        // Linux readers hear the alert's title and its text label's name; this process's walk reads the message as
        // the alert's value too.
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(message);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->role(), QAccessible::AlertMessage);
        EXPECT_EQ(box->text(QAccessible::Name), PNGSavePanel::title);
        EXPECT_EQ(readMessage(message), item.message);
        EXPECT_EQ(box->text(QAccessible::Value), item.message);
        const std::optional<AccessibilityElement> walked = AccessibilityElement::from(message);
        ASSERT_TRUE(walked.has_value());
        EXPECT_TRUE(walkedTexts(*walked).contains(item.message));
        // No isolate or direction mark: what the drawing alone needs.
        static const QRegularExpression directionMarks(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]"));
        for (const QString& read : readTexts(box) + walkedTexts(*walked)) {
            EXPECT_FALSE(read.contains(directionMarks)) << read.toStdString();
        }

        message->accept();
        panel->reject();
        EXPECT_EQ(awaitTask(choosing), std::nullopt);
    }
}

INSTANTIATE_TEST_SUITE_P(RightToLeft, PNGSavePanelRefusalTest, testing::ValuesIn(rightToLeftCases),
                         [](const testing::TestParamInfo<RightToLeftCase>& tested) {
                             return std::string(tested.param.language);
                         });

} // namespace
